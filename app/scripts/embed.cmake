# Writes OUTPUT, a C++ source holding each script of SOURCES as a text named
# after its file (snapshot.js becomes agentscripts::snapshotJS). Run by the
# build with cmake -P; the file is rewritten only when its text changes.
set(text "// Written by app/scripts/embed.cmake from the scripts beside it: edit those.\n#include \"app/scripts/embeddedscripts.h\"\n\nnamespace agentscripts {\n")
foreach(source IN LISTS SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  file(READ "${source}" body)
  string(FIND "${body}" ")corvanejs\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${source} holds the text that ends the raw string: )corvanejs\"")
  endif()
  string(APPEND text "\nconst std::string_view ${name}JS = R\"corvanejs(${body})corvanejs\";\n")
endforeach()
string(APPEND text "\n} // namespace agentscripts\n")
file(WRITE "${OUTPUT}.new" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
