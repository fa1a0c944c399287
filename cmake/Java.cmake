# The Java bridge (engine/java/). jni.h is needed at build time only: the VM
# (libjvm.so) is opened at run time, so a build with the bridge runs on a
# machine without Java and reports its absence on the first Java call.
# ARDEL_WITH_JAVA defaults to on when javac and jni.h are found (Debian:
# openjdk-17-jdk-headless). The engine's own Java class is compiled here and
# its bytes built into the library.
find_package(Java 17 COMPONENTS Development QUIET)
set(ARDEL_JDK_HOME "")
if(Java_JAVAC_EXECUTABLE)
  get_filename_component(_ardel_javac ${Java_JAVAC_EXECUTABLE} REALPATH)
  get_filename_component(_ardel_jdk_bin ${_ardel_javac} DIRECTORY)
  get_filename_component(ARDEL_JDK_HOME ${_ardel_jdk_bin} DIRECTORY)
endif()
find_path(ARDEL_JNI_INCLUDE_DIR jni.h
  HINTS ${ARDEL_JDK_HOME}/include $ENV{JAVA_HOME}/include /usr/lib/jvm/default-java/include)
set(_ardel_java_found OFF)
if(Java_JAVAC_EXECUTABLE AND ARDEL_JNI_INCLUDE_DIR AND EXISTS ${ARDEL_JNI_INCLUDE_DIR}/linux/jni_md.h)
  set(_ardel_java_found ON)
endif()
option(ARDEL_WITH_JAVA "Build the Java bridge over JNI (default: on when javac and jni.h are found)" ${_ardel_java_found})
if(ARDEL_WITH_JAVA AND NOT _ardel_java_found)
  message(FATAL_ERROR "ARDEL_WITH_JAVA is on but javac 17 or jni.h was not found (Debian: openjdk-17-jdk-headless, see scripts/install-deps)")
endif()

set(_ardel_bridge ${CMAKE_CURRENT_SOURCE_DIR}/engine/java/java_bridge.cpp)
if(ARDEL_WITH_JAVA)
  # Classes for javac -cp when compiling Java code that calls the engine's class.
  set(ARDEL_JAVA_CLASSES ${CMAKE_BINARY_DIR}/java/classes CACHE INTERNAL "")
  set(_ardel_player_src ${CMAKE_CURRENT_SOURCE_DIR}/engine/java/ArdelPlayer.java)
  set(ARDEL_PLAYER_CLASS ${ARDEL_JAVA_CLASSES}/ardel/engine/ArdelPlayer.class CACHE INTERNAL "")
  set(_ardel_player_inc ${CMAKE_CURRENT_BINARY_DIR}/generated/engine/java/player_class.inc)
  # --release 8: any VM from Java 8 on loads it.
  add_custom_command(OUTPUT ${ARDEL_PLAYER_CLASS}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 8 -Xlint:-options -d ${ARDEL_JAVA_CLASSES} ${_ardel_player_src}
    DEPENDS ${_ardel_player_src}
    COMMENT "Compiling the engine's Java class")
  add_custom_command(OUTPUT ${_ardel_player_inc}
    COMMAND ${CMAKE_COMMAND} -DIN=${ARDEL_PLAYER_CLASS} -DOUT=${_ardel_player_inc} -DNAME=kPlayerClassBytes
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS ${ARDEL_PLAYER_CLASS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedBytes.cmake)
  add_custom_target(ardel_java_player DEPENDS ${_ardel_player_inc})
  add_dependencies(ardel ardel_java_player)
  set_source_files_properties(${_ardel_bridge} PROPERTIES
    OBJECT_DEPENDS ${_ardel_player_inc}
    COMPILE_DEFINITIONS "ARDEL_WITH_JAVA=1;ARDEL_JAVA_HOME=\"${ARDEL_JDK_HOME}\""
    COMPILE_OPTIONS "-isystem;${ARDEL_JNI_INCLUDE_DIR};-isystem;${ARDEL_JNI_INCLUDE_DIR}/linux")
endif()
