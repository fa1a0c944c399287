# Every outside library ardel links, as Debian packages them
# (scripts/install-deps installs them).
#
# The build includes this file, and so does the installed ardelConfig.cmake
# (as ardelDependencies.cmake, with ARDEL_DEPS_FOR_PACKAGE set), so that a
# project linking ardel::ardel finds the same libraries. There a missing
# library makes find_package(ardel) report "not found" instead of stopping the
# user's configure.

if(ARDEL_DEPS_FOR_PACKAGE)
  include(CMakeFindDependencyMacro)
  # find_dependency returns from this file when the package is missing.
  macro(ardel_find_package)
    find_dependency(${ARGN})
  endmacro()
  set(_ardel_required)
else()
  macro(ardel_find_package)
    find_package(${ARGN} REQUIRED)
  endmacro()
  set(_ardel_required REQUIRED)
endif()

ardel_find_package(PkgConfig)
ardel_find_package(Threads)
ardel_find_package(nlohmann_json 3)
ardel_find_package(fmt)
ardel_find_package(CLI11 CONFIG)
ardel_find_package(Protobuf)
ardel_find_package(ZLIB)
ardel_find_package(OpenSSL)
ardel_find_package(CURL)
ardel_find_package(Boost 1.74)
ardel_find_package(GIF)
ardel_find_package(PNG)   # image and audio decoders (engine/assets/image_codec.cpp)
ardel_find_package(JPEG)
ardel_find_package(Freetype)   # fonts and glyph rasterising (engine/text/)
pkg_check_modules(LUAJIT ${_ardel_required} IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP ${_ardel_required} IMPORTED_TARGET libzip)
pkg_check_modules(VORBISFILE ${_ardel_required} IMPORTED_TARGET vorbisfile)
# The SVGA reader's inflater (media/svga/)
pkg_check_modules(LIBDEFLATE ${_ardel_required} IMPORTED_TARGET libdeflate)
# The immediate-mode GUI (engine/gui/): Debian ships it as a static library
# whose font code links stb's (the .pc file names both).
pkg_check_modules(IMGUI ${_ardel_required} IMPORTED_TARGET imgui)
# The software renderer's SIMD span kernels (engine/render/software/): the
# headers only. The kernels choose their instruction set themselves, so
# libhwy.so (and its load-time constructor) stays out of the process.
pkg_check_modules(HWY ${_ardel_required} libhwy)
find_path(ARDEL_HWY_INCLUDE_DIR hwy/highway.h HINTS ${HWY_INCLUDE_DIRS} ${_ardel_required})
find_library(ARDEL_LPEG_LIBRARY NAMES liblua5.1-lpeg.a ${_ardel_required})
find_library(ARDEL_CJSON_LIBRARY NAMES liblua5.1-cjson.a ${_ardel_required})
find_path(ARDEL_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb ${_ardel_required})
# 2D trigger contacts (engine/physics/)
find_library(ARDEL_BOX2D_LIBRARY NAMES box2d ${_ardel_required})
find_path(ARDEL_BOX2D_INCLUDE_DIR box2d/box2d.h ${_ardel_required})

# A library built with the window links SDL2.
if(ARDEL_DEPS_FOR_PACKAGE AND ARDEL_WITH_SDL2)
  ardel_find_package(SDL2 CONFIG)
endif()
# And with GL, libepoxy.
if(ARDEL_DEPS_FOR_PACKAGE AND ARDEL_WITH_GL)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()

if(ARDEL_DEPS_FOR_PACKAGE)
  foreach(check IN ITEMS "LUAJIT_FOUND=luajit (pkg-config)" "LIBZIP_FOUND=libzip (pkg-config)" "VORBISFILE_FOUND=vorbisfile (pkg-config)" "LIBDEFLATE_FOUND=libdeflate (pkg-config)" "IMGUI_FOUND=imgui (pkg-config)" "HWY_FOUND=libhwy (pkg-config)"
                         "ARDEL_LPEG_LIBRARY=liblua5.1-lpeg.a" "ARDEL_CJSON_LIBRARY=liblua5.1-cjson.a"
                         "ARDEL_STB_INCLUDE_DIR=stb_image.h" "ARDEL_BOX2D_LIBRARY=libbox2d"
                         "ARDEL_BOX2D_INCLUDE_DIR=box2d/box2d.h")
    string(REPLACE "=" ";" check "${check}")
    list(GET check 0 found)
    list(GET check 1 what)
    if(NOT ${found})
      set(ardel_NOT_FOUND_MESSAGE "ardel needs ${what}, which was not found (scripts/install-deps lists the packages)")
      set(ardel_FOUND FALSE)
      return()
    endif()
  endforeach()
endif()

# The Lua modules built into the environment, and stb's headers, as targets
# so that the exported ardel_deps names no path of this machine.
if(NOT TARGET ardel::lpeg)
  add_library(ardel::lpeg STATIC IMPORTED)
  set_target_properties(ardel::lpeg PROPERTIES IMPORTED_LOCATION ${ARDEL_LPEG_LIBRARY}
    INTERFACE_LINK_LIBRARIES PkgConfig::LUAJIT)
endif()
if(NOT TARGET ardel::cjson)
  add_library(ardel::cjson STATIC IMPORTED)
  set_target_properties(ardel::cjson PROPERTIES IMPORTED_LOCATION ${ARDEL_CJSON_LIBRARY}
    INTERFACE_LINK_LIBRARIES PkgConfig::LUAJIT)
endif()
if(NOT TARGET ardel::stb)
  add_library(ardel::stb INTERFACE IMPORTED)
  set_target_properties(ardel::stb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ARDEL_STB_INCLUDE_DIR})
endif()

if(NOT TARGET ardel::hwy)
  add_library(ardel::hwy INTERFACE IMPORTED)
  set_target_properties(ardel::hwy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ARDEL_HWY_INCLUDE_DIR})
endif()

if(NOT TARGET ardel::box2d)
  add_library(ardel::box2d UNKNOWN IMPORTED)
  set_target_properties(ardel::box2d PROPERTIES IMPORTED_LOCATION ${ARDEL_BOX2D_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ARDEL_BOX2D_INCLUDE_DIR})
endif()

if(ARDEL_DEPS_FOR_PACKAGE)
  return()  # ardel_deps itself comes from the exported targets
endif()

# SDL2 is optional: the desktop window (engine/window/) and the software
# renderer's benchmark baseline. Off when it is not installed; asking for it
# without it stops the configure.
find_package(SDL2 CONFIG QUIET)
option(ARDEL_WITH_SDL2 "Build the parts that use SDL2 (default: on when SDL2 is found)" ${SDL2_FOUND})
if(ARDEL_WITH_SDL2 AND NOT SDL2_FOUND)
  message(FATAL_ERROR "ARDEL_WITH_SDL2 is on but SDL2 was not found (Debian: libsdl2-dev, see scripts/install-deps)")
endif()
# libepoxy is optional: with SDL2 it gives the window its OpenGL backend.
pkg_check_modules(EPOXY QUIET IMPORTED_TARGET epoxy)
if(ARDEL_WITH_SDL2 AND EPOXY_FOUND)
  set(_ardel_gl_default ON)
else()
  set(_ardel_gl_default OFF)
endif()
option(ARDEL_WITH_GL "Draw the window with OpenGL through libepoxy (default: on with SDL2 and libepoxy)" ${_ardel_gl_default})
if(ARDEL_WITH_GL AND NOT (ARDEL_WITH_SDL2 AND EPOXY_FOUND))
  message(FATAL_ERROR "ARDEL_WITH_GL needs SDL2 and libepoxy (Debian: libsdl2-dev libepoxy-dev, see scripts/install-deps)")
endif()

add_library(ardel_deps INTERFACE)
target_link_libraries(ardel_deps INTERFACE
  nlohmann_json::nlohmann_json fmt::fmt CLI11::CLI11
  ardel::lpeg ardel::cjson PkgConfig::LUAJIT
  protobuf::libprotobuf ZLIB::ZLIB OpenSSL::SSL OpenSSL::Crypto PkgConfig::LIBZIP
  CURL::libcurl GIF::GIF PNG::PNG JPEG::JPEG Freetype::Freetype PkgConfig::VORBISFILE PkgConfig::LIBDEFLATE PkgConfig::IMGUI ardel::hwy Boost::headers ardel::stb ardel::box2d
  Threads::Threads ${CMAKE_DL_LIBS})

# GCC rejects Asio's memory fences under ThreadSanitizer; every file that
# includes Asio must agree, so the choice is made once here.
if(ARDEL_SANITIZE MATCHES "thread")
  target_compile_definitions(ardel_deps INTERFACE BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()
