#include "platform/json.h"

#include <gtest/gtest.h>

using platform::JSON;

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
    for (std::string text : {"", "hello", "{\"a\":1} trailing", "{"})
        EXPECT_EQ(platform::readJSON(text), std::nullopt) << text;
}
