#pragma once
// libcurl, opened the first time it is used. The HTTP client is the only
// user of curl, and most runs never make a request; curl brings some thirty
// libraries (TLS, LDAP, Kerberos, SSH, IDN, ...) whose loading would be most
// of the program's start-up. Included after <curl/curl.h> by the file that
// calls curl: the macros below send its calls through the table, so that the
// code reads as plain curl.
#include <curl/curl.h>

#include <stdexcept>

namespace ardel::engine::detail {

struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_free) free;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
};

// libcurl could not be opened (or lacks a function); the message says which.
struct CurlLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens libcurl on the first call (thread-safe); throws CurlLoadError.
const CurlApi& Curl();

}  // namespace ardel::engine::detail

// The loader itself (curl_lazy.cpp) names the real functions.
#ifndef ARDEL_CURL_LAZY_LOADER
// curl.h names these two as macros of its own (an argument-count check).
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_global_init ::ardel::engine::detail::Curl().global_init
#define curl_easy_init ::ardel::engine::detail::Curl().easy_init
#define curl_easy_setopt ::ardel::engine::detail::Curl().easy_setopt
#define curl_easy_getinfo ::ardel::engine::detail::Curl().easy_getinfo
#define curl_easy_reset ::ardel::engine::detail::Curl().easy_reset
#define curl_easy_cleanup ::ardel::engine::detail::Curl().easy_cleanup
#define curl_easy_strerror ::ardel::engine::detail::Curl().easy_strerror
#define curl_free ::ardel::engine::detail::Curl().free
#define curl_multi_init ::ardel::engine::detail::Curl().multi_init
#define curl_multi_add_handle ::ardel::engine::detail::Curl().multi_add_handle
#define curl_multi_remove_handle ::ardel::engine::detail::Curl().multi_remove_handle
#define curl_multi_perform ::ardel::engine::detail::Curl().multi_perform
#define curl_multi_poll ::ardel::engine::detail::Curl().multi_poll
#define curl_multi_wakeup ::ardel::engine::detail::Curl().multi_wakeup
#define curl_multi_info_read ::ardel::engine::detail::Curl().multi_info_read
#define curl_multi_cleanup ::ardel::engine::detail::Curl().multi_cleanup
#define curl_slist_append ::ardel::engine::detail::Curl().slist_append
#define curl_slist_free_all ::ardel::engine::detail::Curl().slist_free_all
#define curl_url ::ardel::engine::detail::Curl().url
#define curl_url_set ::ardel::engine::detail::Curl().url_set
#define curl_url_get ::ardel::engine::detail::Curl().url_get
#define curl_url_cleanup ::ardel::engine::detail::Curl().url_cleanup
#endif
