// The parts of the operating-system layer that POSIX systems share.
#include "platform/platform.h"

#include <pwd.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace platform {

std::string homeDirectory()
{
    // An empty HOME counts as unset, so the password database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string standardizedPath(std::string_view path)
{
    std::filesystem::path absolute(path);
    // Only the text is worked on, so the path need not exist.
    if (absolute.is_relative()) {
        std::error_code error;
        absolute = std::filesystem::current_path(error) / absolute;
    }
    std::string result = absolute.lexically_normal().string();
    // Normalising keeps a final slash, so "/usr/lib/" would differ from "/usr/lib". The size test
    // keeps the root "/" from becoming empty.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string resolvingSymlinks(std::string_view path)
{
    std::string standardized = standardizedPath(path);
    // realpath may write up to PATH_MAX bytes, so the buffer must not be smaller.
    char resolved[PATH_MAX];
    if (realpath(standardized.c_str(), resolved))
        return resolved;
    return standardized;
}

std::string randomUUID()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the closing NUL.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

namespace {

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char character)
{
    // A character's place in the alphabet is its value. "=" is not in it and gives -1, which is
    // how the decoder refuses misplaced padding.
    size_t position = base64Alphabet.find(character);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string text;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        // Going through uint8_t stops a byte of 0x80 or more from being sign-extended over its
        // neighbours. "Man" is 4D 61 6E, which splits into 19, 22, 5 and 46: "TWFu".
        uint32_t group = uint32_t(uint8_t(bytes[index])) << 16 | uint32_t(uint8_t(bytes[index + 1])) << 8 | uint8_t(bytes[index + 2]);
        text += base64Alphabet[group >> 18 & 63];
        text += base64Alphabet[group >> 12 & 63];
        text += base64Alphabet[group >> 6 & 63];
        text += base64Alphabet[group & 63];
    }
    size_t rest = bytes.size() - index;
    if (rest > 0) {
        // The missing bytes count as zero bits: "M" gives 0x4D0000, digits 19 and 16, and so
        // "TQ==".
        uint32_t group = uint32_t(uint8_t(bytes[index])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[index + 1])) << 8;
        text += base64Alphabet[group >> 18 & 63];
        text += base64Alphabet[group >> 12 & 63];
        text += rest == 2 ? base64Alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t index = 0; index < text.size(); index += 4) {
        bool last = index + 4 == text.size();
        uint32_t group = 0;
        for (size_t offset = 0; offset < 4; ++offset) {
            char character = text[index + offset];
            int digit = 0;
            // With two padding characters this covers offsets 2 and 3 of the last group; the digit
            // stays 0 there. A "=" anywhere else goes to the lookup and fails.
            if (last && offset >= 4 - padding) {
                if (character != '=')
                    return std::nullopt;
            } else if ((digit = base64Digit(character)) < 0) {
                return std::nullopt;
            }
            group = group << 6 | uint32_t(digit);
        }
        bytes += char(group >> 16 & 0xFF);
        // Padding says how many bytes the last group lacks: "TQ==" yields one byte, "TWE=" two.
        if (!last || padding < 2)
            bytes += char(group >> 8 & 0xFF);
        if (!last || padding < 1)
            bytes += char(group & 0xFF);
    }
    return bytes;
}

} // namespace platform
