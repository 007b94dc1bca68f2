/*
 * Feeds text and values to the JSON reader and writer and compares exact results, so a changed
 * escape, key order or indentation fails a test. Refused input is expected to come back as
 * std::nullopt. The size test joins both halves: it reads text under the nesting limit, then
 * measures the two written forms against each other.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

using platform::JSON;

namespace {

// Brackets within inside come on top of depth. nested(2) is [[1]]: two levels in 2 * 2 + 1 = 5
// characters.
std::string nested(int depth, const std::string& inside = "1")
{
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

} // namespace

TEST(JSONWriter, EscapesSlashesUnlessAskedForPlainOnes)
{
    JSON value = {{"url", "https://a.example/b"}, {"a", 1}};
    EXPECT_EQ(platform::writeJSON(value), R"({"a":1,"url":"https:\/\/a.example\/b"})");
    EXPECT_EQ(platform::writeJSON(value, platform::JSONLayout::compact, platform::JSONSlashes::plain), R"({"a":1,"url":"https://a.example/b"})");
    EXPECT_EQ(platform::writeJSON(value, platform::JSONLayout::prettySorted), "{\n  \"a\": 1,\n  \"url\": \"https:\\/\\/a.example\\/b\"\n}");
}

TEST(JSONLiteral, IsAJSONAndJavaScriptStringLiteral)
{
    struct Case {
        std::string text, literal;
    };
    // The text with a NUL needs its length, 3 + 1 + 4 + 1 = 9 bytes, because a string built from
    // the bare literal would end at the NUL.
    for (const Case& row : std::vector<Case> {
             {"a#more", R"("a#more")"},
             {"say \"hi\"", R"("say \"hi\"")"},
             {"back\\slash", R"("back\\slash")"},
             {"a/b", R"("a\/b")"},
             {"line\nfeed\r\t\b\f", R"("line\nfeed\r\t\b\f")"},
             {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
             {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
         })
        EXPECT_EQ(platform::jsonLiteral(row.text), row.literal);
}

TEST(JSONReader, ReadsOneDocumentOrNothing)
{
    EXPECT_EQ(platform::readJSON(R"({"ok":true})"), JSON({{"ok", true}}));
    EXPECT_EQ(platform::readJSON("[1, 2]"), JSON::array({1, 2}));
    EXPECT_EQ(platform::readJSON(R"(["[{\"", "\\"])"), JSON::array({"[{\"", "\\"}));
    using namespace std::string_literals;
    // The s suffix keeps what follows an embedded NUL: "[1]\0"s has four bytes and is refused
    // although the first three are a whole document.
    for (std::string text : {""s, "hello"s, "{\"a\":1} trailing"s, "{"s,
             "{\"id\":1,\"method\":\"ping\"}\0garbage"s, "{\"method\":\"pi\0ng\"}"s, "\0"s, "[1]\0"s})
        EXPECT_EQ(platform::readJSON(text), std::nullopt) << text;
}

TEST(JSONReader, RefusesDeeperNestingThanTheLimit)
{
    // A refused text becomes a null value here, which dumps as the four characters of null and so
    // cannot match the odd length expected.
    EXPECT_EQ(platform::readJSON(nested(platform::deepestJSONNesting)).value_or(JSON()).dump().size(), 2u * platform::deepestJSONNesting + 1);
    EXPECT_EQ(platform::readJSON(nested(platform::deepestJSONNesting + 1)), std::nullopt);
    EXPECT_EQ(platform::readJSON(nested(100000)), std::nullopt);
    // The object is a level too, which makes this one more than the limit.
    EXPECT_EQ(platform::readJSON("{\"a\":" + nested(platform::deepestJSONNesting) + "}"), std::nullopt);
    // Brackets inside strings do not nest.
    EXPECT_TRUE(platform::readJSON("[\"" + std::string(100000, '[') + "\"]"));
    EXPECT_TRUE(platform::readJSON(nested(3), 3));
    EXPECT_FALSE(platform::readJSON(nested(4), 3));
}

TEST(JSONWriter, PrettyTextIsTheUsualFormAndStaysWithinTenTimesTheCompactText)
{
    JSON shallow = JSON::parse(R"({"b":[1,{"c":[],"d":{}},[2,{"e":"f/g"}]],"a":null})");
    EXPECT_EQ(platform::writeJSON(shallow, platform::JSONLayout::prettySorted, platform::JSONSlashes::plain), shallow.dump(2));

    JSON deep = JSON::parse("{\"x\":[[[[[[1,2]]]]]]}");
    // Indentation grows by two spaces a level and stops at eight, so the fourth array and all that
    // it holds start in the same column.
    EXPECT_EQ(platform::writeJSON(deep, platform::JSONLayout::prettySorted),
        "{\n  \"x\": [\n    [\n      [\n        [\n        [\n        [\n        1,\n        2\n        ]\n        ]\n        ]\n      ]\n    ]\n  ]\n}");

    std::string ones = "[1";
    for (int count = 1; count < 5000; ++count)
        ones += ",1";
    ones += "]";
    for (const std::string& text : {nested(platform::deepestJSONNesting), nested(100, ones), nested(200, "{\"a\":[1,2,3],\"b\":{}}")}) {
        std::optional<JSON> value = platform::readJSON(text);
        ASSERT_TRUE(value) << text.substr(0, 40);
        size_t compact = platform::writeJSON(*value).size();
        // At the full indentation a pair of brackets costs 2 * (8 + 1 + 1) = 20 characters with
        // its line breaks, against 2 in compact text; that is the factor of ten.
        EXPECT_LE(platform::writeJSON(*value, platform::JSONLayout::prettySorted).size(), 10 * compact) << text.substr(0, 40);
    }
}

TEST(JSONMembers, GivesAMembersTextAsWritten)
{
    struct Case {
        std::string document;
        std::optional<std::string> id;
    };
    for (const Case& row : std::vector<Case> {
             {R"({"id":123456789012345678901234567890,"method":"ping"})", "123456789012345678901234567890"},
             {R"({ "method" : "ping" , "id" : -1.50E+3 })", "-1.50E+3"},
             {R"({"params":{"id":1},"s":"\"id\":5","id":2})", "2"},
             {R"({"id":1,"id":2})", "2"},
             {R"({"\u0069d":7})", "7"},
             {R"({"id":[1, "]" ,{"a":"}"}]})", R"([1, "]" ,{"a":"}"}])"},
             {R"({"id":"a\"b"})", R"("a\"b")"},
             {R"({"ids":1})", std::nullopt},
             {R"({})", std::nullopt},
             {R"([{"id":1}])", std::nullopt},
         }) {
        std::optional<std::string_view> text = platform::memberText(row.document, "id");
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, row.id) << row.document;
    }
}
