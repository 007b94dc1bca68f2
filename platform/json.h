// The JSON reader and writer the tool uses for everything it parses or writes
// itself. The writer escapes every solidus ("\/") unless asked not to, which is
// the form the app and the agent clients have always been given.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

using JSON = nlohmann::json;

enum class JSONLayout { compact, prettySorted };
enum class JSONSlashes { escaped, plain };

// Writes the tree; pretty-printed output is indented by two spaces, and keys are
// always in sorted order. Invalid UTF-8 in strings is replaced, never thrown.
std::string writeJSON(const JSON& value, JSONLayout layout = JSONLayout::compact, JSONSlashes slashes = JSONSlashes::escaped);

// The tree, or nothing when the text is not one JSON document.
std::optional<JSON> readJSON(std::string_view text);

// The text as a JSON string literal, quotation marks included; also a valid
// JavaScript string literal.
std::string jsonLiteral(std::string_view text);

} // namespace platform
