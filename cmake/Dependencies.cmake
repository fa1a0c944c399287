# Every outside library ardel links, as Debian packages them
# (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
find_library(LPEG_STATIC NAMES liblua5.1-lpeg.a REQUIRED)
find_library(CJSON_STATIC NAMES liblua5.1-cjson.a REQUIRED)
find_package(Protobuf REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(CURL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(GIF REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

add_library(ardel_deps INTERFACE)
target_include_directories(ardel_deps SYSTEM INTERFACE ${STB_INCLUDE_DIR} ${Boost_INCLUDE_DIRS})
target_link_libraries(ardel_deps INTERFACE
  nlohmann_json::nlohmann_json fmt::fmt CLI11::CLI11
  ${LPEG_STATIC} ${CJSON_STATIC} PkgConfig::LUAJIT
  protobuf::libprotobuf ZLIB::ZLIB OpenSSL::SSL OpenSSL::Crypto PkgConfig::LIBZIP
  CURL::libcurl GIF::GIF Threads::Threads ${CMAKE_DL_LIBS})

# Image and audio decoders (engine/image_codec.cpp).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(ardel_deps INTERFACE PNG::PNG JPEG::JPEG PkgConfig::VORBISFILE)

# GCC rejects Asio's memory fences under ThreadSanitizer; every file that
# includes Asio must agree, so the choice is made once here.
if(ARDEL_SANITIZE MATCHES "thread")
  target_compile_definitions(ardel_deps INTERFACE BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()
