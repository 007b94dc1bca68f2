# The app's layers, and the only arrows between them: a layer may include the
# headers of the layers it points at, and of no other. Every file under app/
# is read, in every folder, with every include form ("app/x/y.h", <app/x/y.h>,
# a path relative to the file, a name beside it); a header that no layer owns
# is refused as well.
#
#   program  main.cpp, launcher.cpp: the two programs, which put it together
#   host     the pipe, request lines, answer files, the dispatcher
#   tools    the terminal's verbs and the agent tools
#   side     clipboard, settings and the app's error, which the layers share
#   model    pages, windows, groups, dialogs, and what is done with them
#   scripts  the page scripts, built from JavaScript
#   cdp      the DevTools transport and typed calls
#   screen   the browser's windows on the person's screen
#   store    bookmarks and history in SQLite
#
# corv_check_layers(APP_DIRECTORY) adds a target, built with everything, that
# runs this file as a script (-P) whenever a source of the app changes.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.20)
  set(arrows_program "program;host;tools;side;model;scripts;cdp;screen;store")
  set(arrows_host "host;tools")
  set(arrows_tools "tools;side;model;scripts;store")
  set(arrows_model "model;side;scripts;cdp;screen;store")
  set(arrows_side "side")
  set(arrows_scripts "scripts")
  set(arrows_cdp "cdp")
  set(arrows_screen "screen")
  set(arrows_store "store;side")
  set(sideFiles "clipboard;settings;toolerror")
  set(programFiles "main;launcher")

  # The layer of a path relative to app/, or "" when none owns it.
  function(layer_of relative result)
    if(relative MATCHES "^(host|tools|model|scripts|cdp|screen|store)/")
      set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(relative MATCHES "^([a-z]+)\\.(h|cpp)$" AND CMAKE_MATCH_1 IN_LIST sideFiles)
      set(${result} side PARENT_SCOPE)
    elseif(relative MATCHES "^([a-z]+)\\.(h|cpp)$" AND CMAKE_MATCH_1 IN_LIST programFiles)
      set(${result} program PARENT_SCOPE)
    else()
      set(${result} "" PARENT_SCOPE)
    endif()
  endfunction()

  set(problems "")
  file(GLOB_RECURSE sources RELATIVE "${APP_DIRECTORY}" "${APP_DIRECTORY}/*.h" "${APP_DIRECTORY}/*.cpp" "${APP_DIRECTORY}/*.js.h")
  foreach(source IN LISTS sources)
    layer_of("${source}" layer)
    if(NOT layer)
      string(APPEND problems "\n  app/${source}: belongs to no layer")
      continue()
    endif()
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${APP_DIRECTORY}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        string(APPEND problems "\n  app/${source}: ${line} (an include the check cannot read)")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "^app/(.*)$")
        set(included "${CMAKE_MATCH_1}")
      elseif(EXISTS "${APP_DIRECTORY}/${folder}/${target}")
        # Relative to the file: where it leads inside app/, if it does.
        get_filename_component(absolute "${APP_DIRECTORY}/${folder}/${target}" ABSOLUTE)
        file(RELATIVE_PATH included "${APP_DIRECTORY}" "${absolute}")
        if(included MATCHES "^\\.\\.")
          continue()
        endif()
      else()
        continue() # a system or library header, or one of another part of the project
      endif()
      layer_of("${included}" includedLayer)
      if(NOT includedLayer)
        string(APPEND problems "\n  app/${source}: ${line} (app/${included} belongs to no layer)")
      elseif(NOT includedLayer IN_LIST arrows_${layer})
        string(APPEND problems "\n  app/${source}: ${line} (${layer} may not include ${includedLayer})")
      endif()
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
