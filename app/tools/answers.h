// The app's answers: compact JSON from the platform's writer.
#pragma once

#include "app/toolerror.h"
#include "platform/json.h"

#include <optional>
#include <string>

std::string okAnswer();                              // {"ok":true}
std::string errorAnswer(const std::string& message); // {"error":message}
std::string jsonAnswer(const platform::JSON& value);

// The error's text as the caller is told it, with what to do next in the
// tools' own words.
std::string failureText(const ToolError& error);
// What a call on a crashed page is told.
std::string crashedPageMessage(const std::string& pageId);

// Reading a tool's arguments, which the catalog's schema has already checked:
// a member of the right type, or nothing when it is absent.
std::optional<std::string> stringArgument(const platform::JSON& arguments, const char* name);
std::optional<bool> booleanArgument(const platform::JSON& arguments, const char* name);
std::optional<double> numberArgument(const platform::JSON& arguments, const char* name);
