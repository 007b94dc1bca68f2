// The app's answers: compact JSON from the platform's writer.
#pragma once

#include "platform/json.h"

#include <optional>
#include <string>

std::string okAnswer();                              // {"ok":true}
std::string errorAnswer(const std::string& message); // {"error":message}
std::string jsonAnswer(const platform::JSON& value);

// Reading a tool's arguments, which the catalog's schema has already checked:
// a member of the right type, or nothing when it is absent.
std::optional<std::string> stringArgument(const platform::JSON& arguments, const char* name);
std::optional<bool> booleanArgument(const platform::JSON& arguments, const char* name);
std::optional<double> numberArgument(const platform::JSON& arguments, const char* name);
