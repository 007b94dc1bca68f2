# The app's layers may include only the headers of the layers below them:
# tools/ speaks to the model and never to the browser, the model never to a
# request, cdp/, screen/ and the store to nothing of the app's. A wrong include fails
# the build, as the app's libraries link only the layer below.
#
# corv_check_layers(APP_DIRECTORY) adds a target, built with everything, that
# runs this file as a script (-P) whenever a source of the app changes.
if(CMAKE_SCRIPT_MODE_FILE)
  set(forbidden_cdp "app/model/;app/tools/;app/host/;app/store/;app/screen/")
  set(forbidden_screen "app/cdp/;app/model/;app/tools/;app/host/;app/store/")
  set(forbidden_store "app/cdp/;app/model/;app/tools/;app/host/")
  set(forbidden_model "app/tools/;app/host/")
  set(forbidden_tools "app/cdp/;app/host/;app/screen/")
  set(problems "")
  foreach(layer cdp screen store model tools)
    file(GLOB sources "${APP_DIRECTORY}/${layer}/*.h" "${APP_DIRECTORY}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^#include \"app/")
      foreach(line IN LISTS includes)
        foreach(prefix IN LISTS forbidden_${layer})
          if(line MATCHES "\"${prefix}")
            file(RELATIVE_PATH shown "${APP_DIRECTORY}/.." "${source}")
            string(APPEND problems "\n  ${shown}: ${line} (${layer}/ may not include ${prefix})")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "an include crosses the app's layers:${problems}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

function(corv_check_layers app_directory)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${app_directory}/*.h" "${app_directory}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/layers.checked")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DAPP_DIRECTORY=${app_directory} -DSTAMP=${stamp} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${sources} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking the app's layers")
  add_custom_target(corvapplayers ALL DEPENDS "${stamp}")
  add_dependencies(corvappcdp corvapplayers)
endfunction()
