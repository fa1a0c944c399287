# Copies a content's plain Lua sources into Resources/LuaScripts as
# "<module path>.lua.bytes" and encrypts them with the content's own key.
# Run as: cmake -DARDEL=... -DCONTENT=... -DSOURCE=... -DSTAMP=... -P PackScripts.cmake
set(out "${CONTENT}/Resources/LuaScripts")
file(REMOVE_RECURSE "${out}")
file(GLOB_RECURSE sources RELATIVE "${SOURCE}" "${SOURCE}/*.lua")
foreach(rel IN LISTS sources)
  get_filename_component(dir "${out}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SOURCE}/${rel}" "${out}/${rel}.bytes")
endforeach()
execute_process(COMMAND "${ARDEL}" encrypt "${out}" --content "${CONTENT}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${out}")
  message(FATAL_ERROR "encrypting the scripts of ${CONTENT} failed")
endif()
file(TOUCH "${STAMP}")
