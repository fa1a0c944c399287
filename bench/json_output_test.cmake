# ctest driver: a benchmark program run with --benchmark_format=json writes
# one JSON document holding the selected runs to standard output, and its
# ratio line to standard error.
# -DPROGRAM=... -DFILTER=regex -DEXPECT=name1,name2 -DRATIO=regex
execute_process(
  COMMAND ${PROGRAM} --benchmark_format=json "--benchmark_filter=${FILTER}" --benchmark_min_time=0.01
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}\n${err}")
endif()

string(JSON count ERROR_VARIABLE bad LENGTH "${out}" benchmarks)
if(bad)
  message(FATAL_ERROR "standard output is not the JSON report: ${bad}\n${out}")
endif()
string(REPLACE "," ";" EXPECT "${EXPECT}")
set(names)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${out}" benchmarks ${i} name)
  string(JSON time GET "${out}" benchmarks ${i} real_time)
  if(NOT time GREATER 0)
    message(FATAL_ERROR "${name}: real_time ${time}")
  endif()
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL EXPECT)
  message(FATAL_ERROR "ran '${names}', expected '${EXPECT}' (the filter was not honoured)")
endif()
if(NOT err MATCHES "${RATIO}")
  message(FATAL_ERROR "no ratio line on standard error:\n${err}")
endif()
message(STATUS "ran ${names}; ${err}")
