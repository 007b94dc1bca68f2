// Checking a JSON value against a tool schema. The answer is a list of
// messages, each beginning with the path of the offending value
// ("$.items[2].url is required"); an empty list means the value conforms.
// The check never fails and never stops early, but does not look inside a
// value of the wrong JSON type.
#pragma once

#include <string>
#include <vector>

#include "catalog/jsonvalue.h"
#include "catalog/schema.h"

std::vector<std::string> validationErrors(const AgentJSONSchema&, const JSONValue& value, const std::string& path = "$");

// A number bound as messages write it: the shortest text that reads back as
// the same double, with at least one fractional digit (0.1, 60.0).
std::string boundText(double);
