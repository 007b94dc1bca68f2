#include "platform/json.h"

namespace platform {

namespace {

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

} // namespace

std::string writeJSON(const JSON& value, JSONLayout layout, JSONSlashes slashes)
{
    int indent = layout == JSONLayout::prettySorted ? 2 : -1;
    std::string text = value.dump(indent, ' ', false, JSON::error_handler_t::replace);
    return slashes == JSONSlashes::escaped ? escapingSlashes(std::move(text)) : text;
}

std::optional<JSON> readJSON(std::string_view text)
{
    JSON value = JSON::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string jsonLiteral(std::string_view text)
{
    return writeJSON(JSON(std::string(text)));
}

} // namespace platform
