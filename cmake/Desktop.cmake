# The desktop plugin: the window (engine/window/, with any backend under
# engine/render/gl/) and the sound device (engine/audio/sdl_audio_device.cpp)
# built as a module that the ardel program loads the first time a run asks
# for a window or the sound device. The program itself then links neither
# SDL2 nor anything else the plugin needs, and starts without them.
#
# Whatever new files those folders get join the plugin by the globs below;
# libraries they need are added to ARDEL_DESKTOP_LIBS. The library (libardel)
# keeps the same code, so tests and projects linking ardel::ardel are
# unchanged.
#
# Included by app/CMakeLists.txt once ardel_app exists.
if(NOT ARDEL_WITH_SDL2)
  return()
endif()

# Sanitizer builds keep the window inside the program: LeakSanitizer's walk
# of the threads at exit crashes in a run that opened SDL2 through dlopen.
if(ARDEL_SANITIZE)
  target_sources(ardel_app PRIVATE ${PROJECT_SOURCE_DIR}/app/desktop/desktop_plugin.cpp)
  target_compile_definitions(ardel_app PRIVATE ARDEL_DESKTOP_BUILT_IN=1)
  target_link_libraries(ardel_app PRIVATE SDL2::SDL2)
  return()
endif()

file(GLOB_RECURSE ardel_desktop_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/engine/window/*.cpp
  ${PROJECT_SOURCE_DIR}/engine/render/gl/*.cpp
  ${PROJECT_SOURCE_DIR}/app/desktop/*.cpp)
list(APPEND ardel_desktop_sources ${PROJECT_SOURCE_DIR}/engine/audio/sdl_audio_device.cpp)
list(APPEND ARDEL_DESKTOP_LIBS SDL2::SDL2)
if(ARDEL_WITH_GL)
  list(APPEND ARDEL_DESKTOP_LIBS PkgConfig::EPOXY)
endif()

# Where the program finds the plugin: the install layout, also used in the build tree.
set(ARDEL_DESKTOP_DIR ${CMAKE_INSTALL_LIBDIR}/ardel)
file(RELATIVE_PATH _ardel_desktop_rel /p/${CMAKE_INSTALL_BINDIR} /p/${ARDEL_DESKTOP_DIR}/ardel_desktop.so)

add_library(ardel_desktop MODULE ${ardel_desktop_sources})
# The build tree's bin/ stands for the prefix's bindir: the plugin goes where
# the same relative path leads from there.
get_filename_component(_ardel_desktop_build_dir ${CMAKE_BINARY_DIR}/bin/${_ardel_desktop_rel} DIRECTORY)
set_target_properties(ardel_desktop PROPERTIES PREFIX "" OUTPUT_NAME ardel_desktop
  LIBRARY_OUTPUT_DIRECTORY ${_ardel_desktop_build_dir})
target_compile_options(ardel_desktop PRIVATE ${ARDEL_WARNINGS})
target_include_directories(ardel_desktop PRIVATE $<TARGET_PROPERTY:ardel,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(ardel_desktop PRIVATE $<TARGET_PROPERTY:ardel,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(ardel_desktop PRIVATE ${ARDEL_DESKTOP_LIBS})
install(TARGETS ardel_desktop LIBRARY DESTINATION ${ARDEL_DESKTOP_DIR})

target_compile_definitions(ardel_app PRIVATE ARDEL_DESKTOP_PLUGIN="${_ardel_desktop_rel}")

# The program exports what the plugin takes from it (cmake/desktop-exports.sh).
set(_ardel_exports ${CMAKE_BINARY_DIR}/desktop-exports)
pkg_get_variable(_ardel_imgui_libdir imgui libdir)
add_custom_command(OUTPUT ${_ardel_exports}.list ${_ardel_exports}.ld
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/desktop-exports.sh ${CMAKE_NM} $<TARGET_FILE:ardel_desktop> ${_ardel_exports}
          $<TARGET_FILE:ardel> ${_ardel_imgui_libdir}/libimgui.a
  DEPENDS ardel_desktop ardel ${PROJECT_SOURCE_DIR}/cmake/desktop-exports.sh
  COMMENT "Listing what the ardel program exports to the desktop plugin")
add_custom_target(ardel_desktop_exports DEPENDS ${_ardel_exports}.list ${_ardel_exports}.ld)
add_dependencies(ardel_app ardel_desktop_exports ardel_desktop)
target_link_options(ardel_app PRIVATE -Wl,--dynamic-list=${_ardel_exports}.list ${_ardel_exports}.ld)
set_property(TARGET ardel_app APPEND PROPERTY LINK_DEPENDS ${_ardel_exports}.list ${_ardel_exports}.ld)
