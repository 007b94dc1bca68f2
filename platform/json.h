// The JSON reader and writer the tool uses for everything it parses or writes
// itself. The writer escapes every solidus ("\/") unless asked not to, which is
// the form the app and the agent clients have always been given.
//
// JSON from outside (MCP lines, the app's answers, settings) is read with a
// limit on nesting: writing a value back out recurses once per level, and a
// line of 60,000 nested arrays would otherwise overflow the stack.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

using JSON = nlohmann::json;

enum class JSONLayout { compact, prettySorted };
enum class JSONSlashes { escaped, plain };

// How deep arrays and objects may nest in JSON that is read.
constexpr int deepestJSONNesting = 512;

// Writes the tree; keys are always in sorted order. Pretty-printed output has
// one member per line, indented by two spaces per level up to the fourth level
// and no further, so that it stays within ten times the compact text however
// deep the value. Invalid UTF-8 in strings is replaced, never thrown.
std::string writeJSON(const JSON& value, JSONLayout layout = JSONLayout::compact, JSONSlashes slashes = JSONSlashes::escaped);

// The tree, or nothing when the text is not one JSON document (a NUL byte
// anywhere makes it none) or nests deeper than the limit.
std::optional<JSON> readJSON(std::string_view text, int deepestNesting = deepestJSONNesting);

// The text of the top-level member's value exactly as it stands in the
// document (the last such member when the name repeats, as the reader keeps
// it), for a text that readJSON reads as an object; nothing otherwise.
std::optional<std::string_view> memberText(std::string_view document, std::string_view name);

// The text as a JSON string literal, quotation marks included; also a valid
// JavaScript string literal.
std::string jsonLiteral(std::string_view text);

} // namespace platform
