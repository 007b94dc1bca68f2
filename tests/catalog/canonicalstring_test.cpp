// Texts compare as the platform compares them: canonically equivalent
// spellings are one text, and order follows code points.
#include "catalog/canonicalstring.h"

#include <set>

#include <gtest/gtest.h>

namespace {

const std::string precomposedE = "\xC3\xA9"; // U+00E9
const std::string decomposedE = "e\xCC\x81"; // e, U+0301
const std::string kelvinSign = "\xE2\x84\xAA"; // U+212A, canonically "K"

TEST(CanonicalString, EquivalenceAndOrder)
{
    struct Case {
        std::string left, right;
        bool equal, leftFirst;
    };
    const Case cases[] = {
        { precomposedE, decomposedE, true, false },
        { kelvinSign, "K", true, false },
        { "a", "A", false, false },
        { "A", "a", false, true },
        { "b", precomposedE, false, true },
        { decomposedE, "f", false, false }, // U+00E9 sorts after "f", whichever spelling
        { std::string("a\0b", 3), std::string("a\0c", 3), false, true },
        { "", "", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left + " / " + c.right);
        EXPECT_EQ(canonicallyEqual(c.left, c.right), c.equal);
        EXPECT_EQ(CanonicalLess()(c.left, c.right), c.leftFirst);
    }
}

TEST(CanonicalString, EquivalentSpellingsAreOneKey)
{
    std::set<std::string, CanonicalLess> names { precomposedE, decomposedE, "K", kelvinSign };
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.count(decomposedE), 1u);
}

TEST(CanonicalString, InvalidUTF8IsComparedAsBytes)
{
    EXPECT_EQ(canonicalForm("\xFF\xFE"), "\xFF\xFE");
    EXPECT_FALSE(canonicallyEqual("\xFF", "\xFE"));
}

}
