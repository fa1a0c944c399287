#pragma once
// libzip, opened the first time an archive is. Only the zip tools and zip
// update packages use it, and it brings OpenSSL's shared libraries along, so
// a program that links it lazily starts without them. Included by the one
// file that calls libzip (zip_utility.cpp): the macros below send its calls
// through the table, so the code reads as plain libzip.
#include <zip.h>

#include <stdexcept>

// Every libzip function the zip utility calls.
#define ARDEL_ZIP_FUNCTIONS(X) \
    X(zip_close) \
    X(zip_compression_method_supported) \
    X(zip_dir_add) \
    X(zip_discard) \
    X(zip_encryption_method_supported) \
    X(zip_error_fini) \
    X(zip_error_init) \
    X(zip_error_init_with_code) \
    X(zip_error_set) \
    X(zip_error_strerror) \
    X(zip_error_to_data) \
    X(zip_fclose) \
    X(zip_file_add) \
    X(zip_file_set_encryption) \
    X(zip_file_set_external_attributes) \
    X(zip_file_set_mtime) \
    X(zip_file_strerror) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_num_entries) \
    X(zip_open) \
    X(zip_open_from_source) \
    X(zip_set_default_password) \
    X(zip_set_file_compression) \
    X(zip_source_free) \
    X(zip_source_function) \
    X(zip_source_function_create) \
    X(zip_source_make_command_bitmap) \
    X(zip_source_seek_compute_offset) \
    X(zip_stat_index) \
    X(zip_stat_init) \
    X(zip_strerror) \

namespace ardel::detail {

struct ZipApi {
#define ARDEL_ZIP_MEMBER(name) decltype(&::name) name;
    ARDEL_ZIP_FUNCTIONS(ARDEL_ZIP_MEMBER)
#undef ARDEL_ZIP_MEMBER
};

// libzip could not be opened (or lacks a function); the message says which.
struct ZipLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens libzip on the first call (thread-safe); throws ZipLoadError.
const ZipApi& Zip();

}  // namespace ardel::detail

// The loader itself (zip_lazy.cpp) names the real functions.
#ifndef ARDEL_ZIP_LAZY_LOADER
#define zip_close ::ardel::detail::Zip().zip_close
#define zip_compression_method_supported ::ardel::detail::Zip().zip_compression_method_supported
#define zip_dir_add ::ardel::detail::Zip().zip_dir_add
#define zip_discard ::ardel::detail::Zip().zip_discard
#define zip_encryption_method_supported ::ardel::detail::Zip().zip_encryption_method_supported
#define zip_error_fini ::ardel::detail::Zip().zip_error_fini
#define zip_error_init ::ardel::detail::Zip().zip_error_init
#define zip_error_init_with_code ::ardel::detail::Zip().zip_error_init_with_code
#define zip_error_set ::ardel::detail::Zip().zip_error_set
#define zip_error_strerror ::ardel::detail::Zip().zip_error_strerror
#define zip_error_to_data ::ardel::detail::Zip().zip_error_to_data
#define zip_fclose ::ardel::detail::Zip().zip_fclose
#define zip_file_add ::ardel::detail::Zip().zip_file_add
#define zip_file_set_encryption ::ardel::detail::Zip().zip_file_set_encryption
#define zip_file_set_external_attributes ::ardel::detail::Zip().zip_file_set_external_attributes
#define zip_file_set_mtime ::ardel::detail::Zip().zip_file_set_mtime
#define zip_file_strerror ::ardel::detail::Zip().zip_file_strerror
#define zip_fopen_index ::ardel::detail::Zip().zip_fopen_index
#define zip_fread ::ardel::detail::Zip().zip_fread
#define zip_get_num_entries ::ardel::detail::Zip().zip_get_num_entries
#define zip_open ::ardel::detail::Zip().zip_open
#define zip_open_from_source ::ardel::detail::Zip().zip_open_from_source
#define zip_set_default_password ::ardel::detail::Zip().zip_set_default_password
#define zip_set_file_compression ::ardel::detail::Zip().zip_set_file_compression
#define zip_source_free ::ardel::detail::Zip().zip_source_free
#define zip_source_function ::ardel::detail::Zip().zip_source_function
#define zip_source_function_create ::ardel::detail::Zip().zip_source_function_create
#define zip_source_make_command_bitmap ::ardel::detail::Zip().zip_source_make_command_bitmap
#define zip_source_seek_compute_offset ::ardel::detail::Zip().zip_source_seek_compute_offset
#define zip_stat_index ::ardel::detail::Zip().zip_stat_index
#define zip_stat_init ::ardel::detail::Zip().zip_stat_init
#define zip_strerror ::ardel::detail::Zip().zip_strerror
#endif
