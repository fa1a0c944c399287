# The movie records: svga.proto compiled by protoc into the build's
# generated/media/svga/, linked into the library. The tests and tools reach
# the schema file through ARDEL_SVGA_PROTO (protoc --encode of fixtures).
set(ARDEL_SVGA_PROTO ${CMAKE_CURRENT_SOURCE_DIR}/media/svga/svga.proto)
set(_svga_gen ${CMAKE_CURRENT_BINARY_DIR}/generated/media/svga)
file(MAKE_DIRECTORY ${_svga_gen})
add_custom_command(
  OUTPUT ${_svga_gen}/svga.pb.cc ${_svga_gen}/svga.pb.h
  COMMAND protobuf::protoc --cpp_out=${_svga_gen} -I ${CMAKE_CURRENT_SOURCE_DIR}/media/svga ${ARDEL_SVGA_PROTO}
  DEPENDS ${ARDEL_SVGA_PROTO} protobuf::protoc
  COMMENT "svga.proto records")
target_sources(ardel PRIVATE ${_svga_gen}/svga.pb.cc ${_svga_gen}/svga.pb.h)
# Generated code is not held to the project's warning set.
set_source_files_properties(${_svga_gen}/svga.pb.cc PROPERTIES COMPILE_OPTIONS "-w")
