// Reading a tool call's arguments. They arrive checked against the tool's
// schema; these still refuse a wrong type with an error an agent can act on
// rather than trusting it.
#pragma once

#include "platform/json.h"

#include <cstdint>
#include <optional>
#include <string>

std::optional<std::string> optionalText(const platform::JSON& arguments, const char* name);
std::string requiredText(const platform::JSON& arguments, const char* name);
// "limit": a whole number of 1 or more, or the fallback when it is absent.
std::int64_t limitArgument(const platform::JSON& arguments, std::int64_t fallback);
