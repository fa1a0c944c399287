# ctest driver: installs the ardel build BUILD into WORK/prefix, builds this
# folder (SOURCE) against it in WORK/build, runs the result and the installed
# program. Cheap: the library is already built, only main.cpp compiles.
foreach(var BUILD SOURCE WORK GENERATOR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

foreach(file include/ardel/engine/scene/engine.h include/ardel/core/common.h include/ardel/bridge/lua_env.h bin/ardel)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# lib/ or, with an install prefix of /usr, lib/<multiarch>/
file(GLOB_RECURSE configs ${prefix}/*/ardelConfig.cmake ${prefix}/*/ardelConfigVersion.cmake)
list(LENGTH configs count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "ardelConfig.cmake and its version file are not both installed: ${configs}")
endif()

set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
if(LAUNCHER)
  list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/package_user)
message(STATUS "${out}")

# The imported program is the installed one, and it runs a chunk.
file(READ ${WORK}/build/ardel-cli.txt cli)
if(NOT cli STREQUAL "${prefix}/bin/ardel")
  message(FATAL_ERROR "ardel::cli is ${cli}, not ${prefix}/bin/ardel")
endif()
file(WRITE ${WORK}/hello.lua "print('hello from ' .. 'the installed ardel')\n")
run(${cli} lua ${WORK}/hello.lua)
if(NOT out MATCHES "hello from the installed ardel")
  message(FATAL_ERROR "ardel lua printed: ${out}")
endif()
