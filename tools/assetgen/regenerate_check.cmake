# Runs the generator into SCRATCH and fails unless its output matches COMMITTED byte for byte,
# with no committed file left over that the generator no longer writes.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mipo-assetgen failed: ${status}")
endif()

file(GLOB generated RELATIVE "${SCRATCH}" "${SCRATCH}/*")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*")
# The game keeps its high score, the score's temporary files and a lock file in deta/ too.
list(FILTER committed EXCLUDE REGEX "^(deta\\.dat|\\..*)$")

set(problems "")
foreach(name IN LISTS generated)
  if(NOT EXISTS "${COMMITTED}/${name}")
    string(APPEND problems "\n  missing from deta/: ${name}")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
    "${SCRATCH}/${name}" "${COMMITTED}/${name}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND problems "\n  differs from generator output: ${name}")
  endif()
endforeach()
foreach(name IN LISTS committed)
  if(NOT name IN_LIST generated)
    string(APPEND problems "\n  not written by the generator: ${name}")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "deta/ is out of date; rerun mipo-assetgen deta${problems}")
endif()
list(LENGTH generated count)
message(STATUS "deta/ matches the generator (${count} files)")
