# The SVGA movie fixtures, made at build time from the text-format messages
# in fixtures/ (protoc --encode, then zlib) into the build's
# tests/media/fixtures/.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ARDEL_SVGA_FIXTURES ${PROJECT_BINARY_DIR}/tests/media/fixtures)
file(GLOB _svga_texts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/*.txtpb)
add_custom_command(
  OUTPUT ${ARDEL_SVGA_FIXTURES}/.stamp
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_svga_fixtures.py
          $<TARGET_FILE:protobuf::protoc> ${ARDEL_SVGA_PROTO} ${ARDEL_SVGA_FIXTURES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ARDEL_SVGA_FIXTURES}/.stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_svga_fixtures.py ${_svga_texts} ${ARDEL_SVGA_PROTO}
  COMMENT "SVGA movie fixtures")
add_custom_target(ardel_svga_fixtures DEPENDS ${ARDEL_SVGA_FIXTURES}/.stamp)
