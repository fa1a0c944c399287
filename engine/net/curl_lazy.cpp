/*
 * Opens libcurl with dlopen and fills a CurlApi table with its functions, so the program has no
 * link-time need for the library. The macro goes before the include because it keeps the header
 * from redirecting the curl names to Curl(). The first call of Curl() runs Load(), and later calls
 * return the same table.
 */
#define ARDEL_CURL_LAZY_LOADER
#include "engine/net/curl_lazy.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace ardel::engine::detail {

namespace {

// The soname of the libcurl this program was built against.
constexpr const char* kCurlLibrary = "libcurl.so.4";

CurlApi Load() {
    // Kept open for the rest of the process.
    void* lib = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror() clears its state when read, so the text is fetched once and kept; it may be
        // null.
        const char* why = ::dlerror();
        throw CurlLoadError(std::string("HTTP needs ") + kCurlLibrary + ", which could not be loaded: " +
                            (why ? why : "unknown reason"));
    }
    CurlApi api{};
    // Looks up one symbol and casts it to the type of the table member passed in, so the name must
    // match that member. The first missing function throws, and a half-filled table never leaves
    // Load().
    auto get = [lib](auto& fn, const char* name) {
        void* sym = ::dlsym(lib, name);
        if (!sym) throw CurlLoadError(std::string(kCurlLibrary) + " has no " + name + " (libcurl 7.68 or later is needed)");
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    get(api.global_init, "curl_global_init");
    get(api.easy_init, "curl_easy_init");
    get(api.easy_setopt, "curl_easy_setopt");
    get(api.easy_getinfo, "curl_easy_getinfo");
    get(api.easy_reset, "curl_easy_reset");
    get(api.easy_cleanup, "curl_easy_cleanup");
    get(api.easy_strerror, "curl_easy_strerror");
    get(api.free, "curl_free");
    get(api.multi_init, "curl_multi_init");
    get(api.multi_add_handle, "curl_multi_add_handle");
    get(api.multi_remove_handle, "curl_multi_remove_handle");
    get(api.multi_perform, "curl_multi_perform");
    get(api.multi_poll, "curl_multi_poll");
    get(api.multi_wakeup, "curl_multi_wakeup");
    get(api.multi_info_read, "curl_multi_info_read");
    get(api.multi_cleanup, "curl_multi_cleanup");
    get(api.slist_append, "curl_slist_append");
    get(api.slist_free_all, "curl_slist_free_all");
    get(api.url, "curl_url");
    get(api.url_set, "curl_url_set");
    get(api.url_get, "curl_url_get");
    get(api.url_cleanup, "curl_url_cleanup");
    return api;
}

}  // namespace

const CurlApi& Curl() {
    // A failed load is tried again on the next call (a static's initializer that throws runs again).
    static const CurlApi api = Load();
    return api;
}

}  // namespace ardel::engine::detail
