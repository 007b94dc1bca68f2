// Canonical normalisation through utf8proc, with a fast path for ASCII, which
// is already in normal form and is all the canonical catalog holds.
#include "catalog/canonicalstring.h"

#include <cstdlib>
#include <utf8proc.h>

namespace {

bool isASCII(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}

std::string canonicalForm(std::string_view text)
{
    if (isASCII(text))
        return std::string(text);
    utf8proc_uint8_t* normalised = nullptr;
    // With an explicit length utf8proc reads exactly these bytes, NULs included.
    utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &normalised,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0)
        return std::string(text);
    std::string result(reinterpret_cast<const char*>(normalised), static_cast<size_t>(length));
    std::free(normalised);
    return result;
}

bool canonicallyEqual(std::string_view left, std::string_view right)
{
    if (left == right)
        return true;
    if (isASCII(left) && isASCII(right))
        return false;
    return canonicalForm(left) == canonicalForm(right);
}

bool canonicallyEqualOptional(const std::optional<std::string>& left, const std::optional<std::string>& right)
{
    if (!left || !right)
        return !left && !right;
    return canonicallyEqual(*left, *right);
}

bool CanonicalLess::operator()(std::string_view left, std::string_view right) const
{
    if (isASCII(left) && isASCII(right))
        return left < right;
    return canonicalForm(left) < canonicalForm(right);
}
