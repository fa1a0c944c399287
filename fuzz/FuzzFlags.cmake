# Included by the top-level CMakeLists.txt before the library is defined when
# ARDEL_FUZZ is on: everything is built with the fuzzer's coverage
# instrumentation and AddressSanitizer + UndefinedBehaviorSanitizer; only the
# fuzz targets themselves link the fuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ARDEL_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
if(ARDEL_SANITIZE)
  message(FATAL_ERROR "ARDEL_FUZZ brings its own sanitizers; leave ARDEL_SANITIZE empty")
endif()
# -fno-sanitize=function: clang 14 fails ("Cannot represent a difference
# across sections") on coroutines with that check and coverage together.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                    -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
# GCC's spelling of the local-shadowing warning; clang's nearest is this one.
list(TRANSFORM ARDEL_WARNINGS REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")
# Clang 14 calls a captured `this` unused in a lambda whose only use of it
# sits behind an empty parameter pack (events/event_action.h); GCC does not.
list(APPEND ARDEL_WARNINGS -Wno-unused-lambda-capture)
