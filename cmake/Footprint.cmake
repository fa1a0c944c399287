# How the ardel program (not the library) is linked, for a short start and a
# small resident set: most of a bare start used to be the dynamic loader
# mapping and relocating ninety-odd shared libraries.
#
# - --as-needed: a library nothing in the program refers to is not loaded.
#   SDL2 (cmake/Desktop.cmake), curl (engine/net/curl_lazy.h) and libzip
#   (content/zip_lazy.h) are opened the first time a run uses them, so they
#   drop out here, and with them the thirty-odd libraries curl needs and the
#   shared OpenSSL that libzip needs.
# - The libraries Debian also ships as static archives are linked from those:
#   only the parts in use come along, resolved at link time. The archives
#   come before the shared libraries of ardel_deps on the link line, so the
#   shared ones are left without users and --as-needed drops them. The
#   program exports none of their symbols (only the Lua API and what the
#   desktop plugin takes), so the shared OpenSSL a later-opened curl or
#   libzip brings keeps to itself.
#
# Included by app/CMakeLists.txt once ardel_app exists.
target_link_options(ardel_app PRIVATE -Wl,--as-needed)
# The program's own relocations (vtables, tables of pointers: tens of
# thousands in a position-independent program) packed into a few kilobytes
# instead of most of a megabyte read at every start.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ARDEL_LINKER_PACKS_RELOCS)
if(ARDEL_LINKER_PACKS_RELOCS)
  target_link_options(ardel_app PRIVATE -Wl,-z,pack-relative-relocs)
endif()

# Code pages: the kernel maps a program's code 64 KiB at a time around each
# page it touches, and the few thousand functions a short run calls were
# spread over the program's 15 MB of code, so most of it became resident.
# The functions a bare start and the demo's first frame run
# (cmake/startup-order.txt, written by scripts/startup-order) are laid out
# first and together; the library's functions get sections of their own so
# that the linker can move them one by one. A function missing from the list
# stays where it was: a stale list costs pages, nothing else.
option(ARDEL_STARTUP_ORDER "Lay out the functions short runs use together in the ardel program" ON)
if(ARDEL_STARTUP_ORDER AND NOT ARDEL_SANITIZE)
  target_compile_options(ardel PRIVATE -ffunction-sections)
  target_compile_options(ardel_app PRIVATE -ffunction-sections)
  set(_ardel_order ${PROJECT_SOURCE_DIR}/cmake/startup-order.txt)
  set(_ardel_order_script ${CMAKE_BINARY_DIR}/startup-order.ld)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ardel_order})
  file(STRINGS ${_ardel_order} _ardel_order_names REGEX "^[A-Za-z0-9_.$]+$")
  set(_ardel_order_text "SECTIONS\n{\n  .text.ardel_startup : ALIGN(64)\n  {\n")
  foreach(name IN LISTS _ardel_order_names)
    string(APPEND _ardel_order_text "    *(.text.${name} .text.startup.${name} .text.hot.${name})\n")
  endforeach()
  string(APPEND _ardel_order_text "  }\n}\nINSERT BEFORE .text;\n")
  file(CONFIGURE OUTPUT ${_ardel_order_script} CONTENT "${_ardel_order_text}" @ONLY)
  target_link_options(ardel_app PRIVATE -Wl,-T,${_ardel_order_script})
  set_property(TARGET ardel_app APPEND PROPERTY LINK_DEPENDS ${_ardel_order_script})
endif()

option(ARDEL_STATIC_PROGRAM "Link the ardel program against the static archives of its libraries where present" ON)
if(NOT ARDEL_STATIC_PROGRAM)
  return()
endif()

# In link order: an archive comes before the archives it uses. LuaJIT comes
# after the Lua modules built on it, stb after the GUI that uses it.
set(_ardel_archives freetype png16 brotlidec brotlicommon bz2 vorbisfile vorbis ogg protobuf gif jpeg deflate
                    imgui stb ssl crypto z luajit-5.1)
set(_ardel_paths)
foreach(name IN LISTS _ardel_archives)
  find_library(ARDEL_STATIC_${name} NAMES lib${name}.a)
  if(NOT ARDEL_STATIC_${name})
    message(STATUS "ardel program: no lib${name}.a, linking the program against its shared libraries")
    return()
  endif()
  if(name STREQUAL "luajit-5.1")
    list(APPEND _ardel_paths ${ARDEL_LPEG_LIBRARY} ${ARDEL_CJSON_LIBRARY})
  endif()
  list(APPEND _ardel_paths ${ARDEL_STATIC_${name}})
endforeach()
target_link_libraries(ardel_app PRIVATE ${_ardel_paths})
# LuaJIT is inside the program now: its API stays exported, as the luajit
# command exports it, for C modules a script opens with package.loadlib.
target_link_options(ardel_app PRIVATE -Wl,--dynamic-list=${PROJECT_SOURCE_DIR}/cmake/lua-api.list)
set_property(TARGET ardel_app APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/lua-api.list)
