/*
 * Splits a request line into verb, argument and response name, and separately checks that name's
 * form; parsing alone accepts any name.
 */
#include "app/host/requestline.h"

#include <cctype>

namespace {

constexpr std::string_view responseMarker = " --response-file ";

bool isHexDigit(char character)
{
    // isxdigit is undefined for negative values, which a plain char may hold.
    return std::isxdigit(static_cast<unsigned char>(character)) != 0;
}

bool isUUID(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t index = 0; index < text.size(); ++index) {
        bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPlace ? text[index] != '-' : !isHexDigit(text[index]))
            return false;
    }
    return true;
}

} // namespace

std::optional<RequestLine> parseRequestLine(std::string_view line)
{
    // Searching from the end lets the argument itself contain the marker text. "open a b
    // --response-file r" gives "open", "a b" and "r".
    size_t marker = line.rfind(responseMarker);
    if (marker == std::string_view::npos)
        return std::nullopt;
    RequestLine request;
    request.responseName = line.substr(marker + responseMarker.size());
    std::string_view command = line.substr(0, marker);
    size_t space = command.find(' ');
    request.verb = command.substr(0, space);
    if (space != std::string_view::npos)
        request.argument = command.substr(space + 1);
    return request;
}

bool isAcceptedResponseName(std::string_view name)
{
    constexpr std::string_view prefix = "response_";
    constexpr std::string_view suffix = ".json";
    // The length, 9 + 36 + 5 = 50, is checked first, so prefix and suffix cannot overlap and the
    // substr stays in range.
    return name.size() == prefix.size() + 36 + suffix.size()
        && name.starts_with(prefix) && name.ends_with(suffix)
        && isUUID(name.substr(prefix.size(), 36));
}
