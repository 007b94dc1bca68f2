#include "platform/json.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Members deeper than this are indented no further.
constexpr size_t deepestIndentedLevel = 4;

// A solidus only ever appears inside a string in written JSON, so escaping
// every one in the text is the same as escaping it in every string.
std::string escapingSlashes(std::string text)
{
    std::string result;
    result.reserve(text.size());
    for (char character : text) {
        if (character == '/')
            result += '\\';
        result += character;
    }
    return result;
}

std::string compactText(const JSON& value)
{
    return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
}

// Pretty text without recursion: a stack of the containers still open.
std::string prettyText(const JSON& root)
{
    struct Level {
        const JSON* container;
        JSON::const_iterator next;
    };
    std::vector<Level> levels;
    std::string text;
    auto indent = [&](size_t depth) { text.append(2 * std::min(depth, deepestIndentedLevel), ' '); };
    auto begin = [&](const JSON& value) {
        if (value.is_structured() && !value.empty()) {
            text += value.is_object() ? "{\n" : "[\n";
            levels.push_back({&value, value.cbegin()});
        } else {
            text += compactText(value); // a scalar, {} or []
        }
    };

    begin(root);
    while (!levels.empty()) {
        Level& level = levels.back();
        const JSON& container = *level.container;
        if (level.next == container.cend()) {
            text += '\n';
            indent(levels.size() - 1);
            text += container.is_object() ? '}' : ']';
            levels.pop_back();
            continue;
        }
        if (level.next != container.cbegin())
            text += ",\n";
        indent(levels.size());
        JSON::const_iterator item = level.next++;
        if (container.is_object())
            text += compactText(JSON(item.key())) + ": ";
        begin(*item); // may add a level: `level` is not used after this
    }
    return text;
}

// Whether no array or object in the text nests deeper than the limit. The
// text need not be valid JSON: the reader judges that afterwards.
bool nestsWithin(std::string_view text, int deepest)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (char character : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == '"')
                inString = false;
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > deepest)
                return false;
        } else if (character == ']' || character == '}') {
            --depth;
        }
    }
    return true;
}

bool isJSONSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

constexpr size_t notFound = std::string_view::npos;

// Just past the string that starts at the quotation mark at start.
size_t stringEnd(std::string_view text, size_t start)
{
    for (size_t index = start + 1; index < text.size(); ++index) {
        if (text[index] == '\\')
            ++index;
        else if (text[index] == '"')
            return index + 1;
    }
    return notFound;
}

// Just past the value that starts at start.
size_t valueEnd(std::string_view text, size_t start)
{
    if (text[start] == '"')
        return stringEnd(text, start);
    if (text[start] != '{' && text[start] != '[') {
        size_t end = text.find_first_of(",}] \t\r\n", start);
        return end == notFound ? text.size() : end;
    }
    size_t depth = 0;
    for (size_t index = start; index < text.size();) {
        char character = text[index];
        if (character == '"') {
            index = stringEnd(text, index);
            if (index == notFound)
                return notFound;
            continue;
        }
        if (character == '{' || character == '[')
            ++depth;
        else if ((character == '}' || character == ']') && --depth == 0)
            return index + 1;
        ++index;
    }
    return notFound;
}

// Whether the key, a string token with its quotation marks, spells the name.
bool keySpells(std::string_view key, std::string_view name)
{
    if (key.find('\\') == notFound)
        return key.substr(1, key.size() - 2) == name;
    std::optional<JSON> decoded = readJSON(key);
    return decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == name;
}

} // namespace

std::string writeJSON(const JSON& value, JSONLayout layout, JSONSlashes slashes)
{
    std::string text = layout == JSONLayout::prettySorted ? prettyText(value) : compactText(value);
    return slashes == JSONSlashes::escaped ? escapingSlashes(std::move(text)) : text;
}

std::optional<JSON> readJSON(std::string_view text, int deepestNesting)
{
    // The parser takes a NUL byte for the end of the text; valid JSON has none.
    if (text.find('\0') != notFound || !nestsWithin(text, deepestNesting))
        return std::nullopt;
    JSON value = JSON::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<std::string_view> memberText(std::string_view document, std::string_view name)
{
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < document.size() && isJSONSpace(document[at]))
            ++at;
    };
    skipSpace();
    if (at == document.size() || document[at] != '{')
        return std::nullopt;
    ++at;
    std::optional<std::string_view> found;
    for (;;) {
        skipSpace();
        if (at == document.size() || document[at] != '"')
            return found; // the end of the object
        size_t keyEnd = stringEnd(document, at);
        if (keyEnd == notFound)
            return std::nullopt;
        std::string_view key = document.substr(at, keyEnd - at);
        at = keyEnd;
        skipSpace();
        if (at == document.size() || document[at] != ':')
            return std::nullopt;
        ++at;
        skipSpace();
        if (at == document.size())
            return std::nullopt;
        size_t end = valueEnd(document, at);
        if (end == notFound)
            return std::nullopt;
        if (keySpells(key, name))
            found = document.substr(at, end - at);
        at = end;
        skipSpace();
        if (at == document.size() || document[at] != ',')
            return found;
        ++at;
    }
}

std::string jsonLiteral(std::string_view text)
{
    return writeJSON(JSON(std::string(text)));
}

} // namespace platform
