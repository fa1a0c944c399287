# The Java stand-ins of the SDK, the activity and the embedding app's channel
# (tests/java/stand-ins/), compiled against the engine's Java class for
# test_java, which finds them through ARDEL_JAVA_STANDINS.
if(TARGET test_java)
  file(GLOB_RECURSE _standin_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/java/stand-ins/*.java)
  set(_standin_classes ${CMAKE_CURRENT_BINARY_DIR}/java/stand-ins)
  set(_standin_stamp ${CMAKE_CURRENT_BINARY_DIR}/java/stand-ins.stamp)
  add_custom_command(OUTPUT ${_standin_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_standin_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 8 -Xlint:-options -cp ${ARDEL_JAVA_CLASSES} -d ${_standin_classes}
            ${_standin_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${_standin_stamp}
    DEPENDS ${_standin_sources} ${ARDEL_PLAYER_CLASS}
    COMMENT "Compiling the Java stand-ins of the tests")
  add_custom_target(ardel_java_standins DEPENDS ${_standin_stamp})
  add_dependencies(ardel_java_standins ardel_java_player)
  add_dependencies(test_java ardel_java_standins)
  target_compile_definitions(test_java PRIVATE ARDEL_JAVA_STANDINS="${_standin_classes}")
endif()
