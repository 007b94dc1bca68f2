#include "platform/platform.h"

#include <utf8proc.h>

namespace platform {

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
    if (!isValidUTF8(text)) {
        std::string result(text);
        for (char& character : result) {
            if (character >= 'A' && character <= 'Z')
                character = static_cast<char>(character - 'A' + 'a');
        }
        return result;
    }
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
