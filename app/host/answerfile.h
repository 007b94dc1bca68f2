// Writing an answer so that it appears whole under its name: the tool takes
// the first non-empty read of the file as the complete answer.
#pragma once

#include <string>

// Writes the bytes to a temporary file in the folder and renames it to the
// name; throws std::system_error naming the call that failed.
void writeAnswerFile(const std::string& folder, const std::string& name, const std::string& bytes);
