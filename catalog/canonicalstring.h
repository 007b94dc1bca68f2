// String comparison as the app's platform does it: two texts are the same when
// they are canonically equivalent Unicode ("é" precomposed equals "e" plus a
// combining acute). Keys of JSON objects, schema property names and required
// names all compare this way, so their containers use CanonicalLess.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The NFC form of text. Text that is not valid UTF-8 is returned unchanged.
std::string canonicalForm(std::string_view text);

bool canonicallyEqual(std::string_view left, std::string_view right);
bool canonicallyEqualOptional(const std::optional<std::string>& left, const std::optional<std::string>& right);

// Orders texts by the code points of their canonical forms, which is the
// platform's string order; canonically equivalent texts are one key.
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const;
};

// Equal sizes and pairwise equivalent keys, for sets and maps ordered by CanonicalLess.
template<class Container>
bool canonicallyEqualKeys(const Container& left, const Container& right)
{
    if (left.size() != right.size())
        return false;
    auto keyOf = [](const auto& element) -> std::string_view {
        if constexpr (requires { element.first; })
            return element.first;
        else
            return element;
    };
    for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
        if (!canonicallyEqual(keyOf(*l), keyOf(*r)))
            return false;
    }
    return true;
}
