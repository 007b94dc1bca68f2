# The sanitizer reports of a sanitized build's test run (tests/CMakeLists.txt):
#   cmake -DREPORTS=FOLDER -DACTION=clear -P sanitizerreports.cmake
# empties the folder before the tests, and
#   cmake -DREPORTS=FOLDER -DACTION=check -P sanitizerreports.cmake
# prints every report in it after them, failing when there is one.
if(ACTION STREQUAL "clear")
  file(REMOVE_RECURSE ${REPORTS})
  file(MAKE_DIRECTORY ${REPORTS})
  return()
endif()

file(GLOB reports LIST_DIRECTORIES false ${REPORTS}/*)
list(LENGTH reports count)
if(count EQUAL 0)
  message(STATUS "No sanitizer reports in ${REPORTS}")
  return()
endif()
foreach(report IN LISTS reports)
  file(READ ${report} text)
  message("${report}:\n${text}")
endforeach()
message(FATAL_ERROR "Sanitizer reports in ${REPORTS}: ${count} files")
