#define ARDEL_ZIP_LAZY_LOADER
#include "content/zip_lazy.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace ardel::detail {

namespace {

// The soname of the libzip this program was built against.
constexpr const char* kZipLibrary = "libzip.so.4";

ZipApi Load() {
    // Kept open for the rest of the process.
    void* lib = ::dlopen(kZipLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        throw ZipLoadError(std::string("zip archives need ") + kZipLibrary + ", which could not be loaded: " +
                           (why ? why : "unknown reason"));
    }
    ZipApi api{};
    auto get = [lib](auto& fn, const char* name) {
        void* sym = ::dlsym(lib, name);
        if (!sym) throw ZipLoadError(std::string(kZipLibrary) + " has no " + name + " (libzip 1.7 or later is needed)");
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
#define ARDEL_ZIP_GET(name) get(api.name, #name);
    ARDEL_ZIP_FUNCTIONS(ARDEL_ZIP_GET)
#undef ARDEL_ZIP_GET
    return api;
}

}  // namespace

const ZipApi& Zip() {
    // A failed load is tried again on the next call (a static's initializer that throws runs again).
    static const ZipApi api = Load();
    return api;
}

}  // namespace ardel::detail
