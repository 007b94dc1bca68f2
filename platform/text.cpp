/*
 * Text helpers for UTF-8 built on utf8proc: a validity check, lower-casing, trimming of white
 * space and strict parsing of signed integers. They take views and keep no state between calls.
 * Lower-casing asks the validity check first, so its decoding loop can rely on well-formed input,
 * while trimming passes ill-formed bytes through. One white space test serves both trimming and
 * the check of a text's start, so the two agree on what counts.
 */
#include "platform/platform.h"

#include <algorithm>

#include <utf8proc.h>

#include <charconv>

namespace platform {

// Decodes one character after another: utf8proc_iterate returns its length in bytes, or a negative
// error for an ill-formed or cut-off sequence. Empty text is valid.
bool isValidUTF8(std::string_view bytes)
{
    auto* cursor = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(bytes.size());
    while (remaining > 0) {
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(cursor, remaining, &codePoint);
        if (length <= 0)
            return false;
        cursor += length;
        remaining -= length;
    }
    return true;
}

} // namespace platform

namespace platform {

std::string lowercased(std::string_view text)
{
    // ASCII, as command words are, needs no Unicode tables.
    bool ascii = std::all_of(text.begin(), text.end(), [](char character) { return static_cast<unsigned char>(character) < 0x80; });
    // Ill-formed text gets the ASCII mapping alone and keeps its other bytes, so the loop below
    // never meets a decoding error, whose negative length would move the cursor backwards.
    if (ascii || !isValidUTF8(text)) {
        std::string result(text);
        for (char& character : result) {
            if (character >= 'A' && character <= 'Z')
                character = static_cast<char>(character - 'A' + 'a');
        }
        return result;
    }
    // Built anew, since a lower-case form may take another number of bytes: the Kelvin sign takes
    // three, its "k" one.
    std::string result;
    auto* cursor = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(cursor, remaining, &codePoint);
        cursor += length;
        remaining -= length;
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t encodedLength = utf8proc_encode_char(utf8proc_tolower(codePoint), encoded);
        result.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(encodedLength));
    }
    return result;
}

} // namespace platform

namespace platform {

namespace {

bool isWhitespace(utf8proc_int32_t codePoint)
{
    // Tab to carriage return and U+0085 are control characters by category, so the test below
    // would miss them.
    if ((codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85)
        return true;
    utf8proc_category_t category = utf8proc_category(codePoint);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

} // namespace

std::string trimmingWhitespace(std::string_view text)
{
    auto* start = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t size = static_cast<utf8proc_ssize_t>(text.size());
    // Byte offsets of the first and one past the last character that is not white space.
    utf8proc_ssize_t first = -1, end = 0;
    for (utf8proc_ssize_t offset = 0; offset < size;) {
        utf8proc_int32_t codePoint = 0;
        utf8proc_ssize_t length = utf8proc_iterate(start + offset, size - offset, &codePoint);
        if (length <= 0) {
            length = 1; // an ill-formed byte is kept as it is
            codePoint = -1;
        }
        if (codePoint < 0 || !isWhitespace(codePoint)) {
            if (first < 0)
                first = offset;
            // Moves on with each character kept, so inner white space survives: " a b " ends with
            // first 1 and end 4, which gives "a b".
            end = offset + length;
        }
        offset += length;
    }
    if (first < 0)
        return {};
    return std::string(text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first)));
}

} // namespace platform

namespace platform {

bool startsWithWhitespace(std::string_view text)
{
    utf8proc_int32_t codePoint = -1;
    utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()), &codePoint);
    // Empty text has length 0 and ill-formed text a negative one; neither counts as starting with
    // white space.
    return length > 0 && isWhitespace(codePoint);
}

std::optional<int64_t> signedInteger64(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    // Refuses a lone "-", which leaves no digits, and "+-5", which leaves a "-" among them. Past
    // this point text is not empty, so text[0] may be read.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // from_chars takes a "-" but not a "+".
    std::string_view number = text[0] == '+' ? digits : text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number outside 64 bits, such as 9223372036854775808, sets the error and gives nothing, not
    // a clamped value.
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

} // namespace platform
