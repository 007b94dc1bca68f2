# Precompiled headers. Most of a unit's compile time that is not its own code
# goes to the JSON library and the standard headers; they are compiled once
# for the code (corvprecompiled) and once for the tests (corvtestprecompiled,
# with gtest and the tests' options), and every other target reuses one of
# the two. A target whose options differ would only compile without it
# (-Winvalid-pch says so).
# The sanitized fuzz build leaves them out (it builds few units): the top
# folder adds them only to the normal build.

# The headers of the code's precompiled header.
set(corvCodeHeaders
  <nlohmann/json.hpp>
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <mutex>
  <optional> <set> <string> <string_view> <system_error> <thread> <vector>)

# A target that only compiles the given headers, for others to reuse.
function(corv_add_precompiled_headers name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Only the precompiled headers.\n")
  endif()
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# Has every C++ target under the folder reuse the precompiled headers of its
# kind: those under tests/ the tests', the others the code's.
function(corv_precompile_headers directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  string(FIND "${directory}/" "${PROJECT_SOURCE_DIR}/tests/" underTests)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$"
        OR target STREQUAL "corvprecompiled" OR target STREQUAL "corvtestprecompiled")
      continue()
    endif()
    if(underTests EQUAL 0)
      target_precompile_headers(${target} REUSE_FROM corvtestprecompiled)
    else()
      target_precompile_headers(${target} REUSE_FROM corvprecompiled)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    corv_precompile_headers(${subdirectory})
  endforeach()
endfunction()
