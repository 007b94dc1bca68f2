#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>

TEST(Base64, EncodesAndDecodesStandardForm)
{
    struct Case {
        std::string bytes, text;
    };
    for (const Case& row : std::vector<Case> {
             {"", ""},
             {"f", "Zg=="},
             {"fo", "Zm8="},
             {"foo", "Zm9v"},
             {"#go", "I2dv"},
             {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
             {"\xc3\xa9t\xc3\xa9", "w6l0w6k="},
         }) {
        EXPECT_EQ(platform::base64Encode(row.bytes), row.text);
        EXPECT_EQ(platform::base64Decode(row.text), row.bytes);
    }
}

TEST(Base64, StrictDecodingRefusesAnythingElse)
{
    for (std::string text : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v", "Z===", "Zg==Zg==", "=Zg=", "Zm9v===="})
        EXPECT_EQ(platform::base64Decode(text), std::nullopt) << text;
}

TEST(RandomUUID, IsUpperCaseCanonicalAndFresh)
{
    std::string first = platform::randomUUID();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << first;
    EXPECT_NE(first, platform::randomUUID());
}

TEST(Text, LowerCasesEveryScript)
{
    EXPECT_EQ(platform::lowercased("OPEN"), "open");
    EXPECT_EQ(platform::lowercased("Tabs"), "tabs");
    EXPECT_EQ(platform::lowercased("BAC\u212A"), "back"); // KELVIN SIGN lowers to k
    EXPECT_EQ(platform::lowercased("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(platform::lowercased("A\xff"), "a\xff");
}

TEST(Text, RecognisesWellFormedUTF8)
{
    EXPECT_TRUE(platform::isValidUTF8(""));
    EXPECT_TRUE(platform::isValidUTF8("plain \xe2\x80\x94 dash"));
    EXPECT_FALSE(platform::isValidUTF8("\xff"));
    EXPECT_FALSE(platform::isValidUTF8("\xc0\xaf"));          // overlong solidus
    EXPECT_FALSE(platform::isValidUTF8("\xed\xa0\x80"));      // a surrogate
    EXPECT_FALSE(platform::isValidUTF8("cut \xe2\x80"));
}

TEST(Text, TrimsWhitespaceAndLineBreaksAtBothEnds)
{
    struct Case {
        std::string text, trimmed;
    };
    for (const Case& row : std::vector<Case> {
             {"\n  some error\n", "some error"},
             {"\t\r\n a  b \v\f", "a  b"},
             {"\xc2\xa0no-break\xe2\x80\xa8", "no-break"}, // U+00A0, U+2028
             {" \n ", ""},
             {"", ""},
             {" \xff bad \xff ", "\xff bad \xff"},
         })
        EXPECT_EQ(platform::trimmingWhitespace(row.text), row.trimmed) << row.text;
}

TEST(Paths, StandardisesLexically)
{
    EXPECT_EQ(platform::standardizedPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(platform::standardizedPath("/"), "/");
    std::string relative = platform::standardizedPath("x/y");
    EXPECT_TRUE(relative.starts_with("/") && relative.ends_with("/x/y")) << relative;
}

TEST(Processes, CollectsOutputAndStatus)
{
    platform::ProcessOutput shell = platform::runCollectingOutput("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(shell.status, 3);
    EXPECT_EQ(shell.output, "out\nerr\n");

    platform::ProcessOutput missing = platform::runCollectingOutput("/nonexistent/program", {});
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(missing.output, "No such file or directory");

    EXPECT_EQ(platform::runInheritingStreams("/bin/sh", {"-c", "exit 4"}), 4);
    EXPECT_EQ(platform::runInheritingStreams("/nonexistent/program", {}), std::nullopt);
}

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNothingElse)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("corvctl-platform-" + platform::randomUUID());
    std::filesystem::create_directories(folder);
    std::string path = (folder / "file.md").string();
    auto contents = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };

    platform::writeFileAtomically(path, "a longer first version");
    platform::writeFileAtomically(path, "second");
    EXPECT_EQ(contents(), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    std::filesystem::create_directory(folder / "taken");
    try {
        platform::writeFileAtomically((folder / "taken").string(), "x");
        ADD_FAILURE() << "writing over a folder succeeded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
    }
    EXPECT_THROW(platform::writeFileAtomically((folder / "missing" / "file").string(), "x"), std::system_error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(folder);
}
