// The agent guide and the skill file: their stated shape, a few of their key
// lines, and the `docs` command that prints the guide.
#include "tests/support/builttools.h"
#include "tests/support/toolrun.h"

#include "main/builtintexts.h"
#include "main/output.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each of these characters takes three bytes in UTF-8, which the byte counts below build on.
const std::string emDash = "\xe2\x80\x94";
const std::string rightArrow = "\xe2\x86\x92";

size_t lineCount(std::string_view text)
{
    // The 1 accounts for the last line, which has no line feed after it: "a\nb" counts as 2. A
    // text that ended in a line feed would count one line too many, so the shape test also rules
    // that out.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

size_t occurrences(std::string_view text, std::string_view part)
{
    size_t count = 0;
    // The search resumes one byte after the start of the last match, not after its end, so
    // overlapping matches count as well.
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

size_t nonASCIIBytes(std::string_view text)
{
    // Where plain char is signed, bytes from 0x80 up are negative and would never pass the
    // comparison without the cast.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }));
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

TEST(Docs, PrintsTheGuideWithALineFeed)
{
    // The command word works in capitals, and an extra argument after it changes nothing.
    ToolRun docs = runTool(tool, {"DOCS", "ignored"});
    EXPECT_EQ(docs.status, 0);
    EXPECT_EQ(docs.standardError, "");
    EXPECT_EQ(docs.standardOutput, std::string(agentDocs) + "\n");

    // The single quotes keep a tool path with spaces in one piece. The exit status of a pipeline
    // is that of head, so only the output is checked here.
    ToolRun firstLine = runTool("/bin/sh", {"-c", "'" + tool + "' docs | head -1"});
    EXPECT_EQ(firstLine.standardOutput, "# corvctl " + emDash + " driving Corvane from the terminal\n");
}

TEST(BuiltInTexts, HaveTheirStatedShape)
{
    // These counts are exact, so an edit that adds or removes a line of either text has to change
    // its number here too.
    EXPECT_EQ(lineCount(agentDocs), 104u);
    EXPECT_FALSE(agentDocs.ends_with('\n'));
    EXPECT_TRUE(agentDocs.starts_with("# corvctl " + emDash + " driving Corvane from the terminal\n\n"
                                      "This guide is written for AI agents. It is complete: everything you need to\n"
                                      "control the browser is here, no repo access required.\n\n"));
    EXPECT_EQ(occurrences(agentDocs, emDash), 1u);
    EXPECT_TRUE(contains(agentDocs, "\nRepeat observe " + rightArrow + " act " + rightArrow + " wait " + rightArrow + " observe."));
    // One dash and three arrows of three bytes each make 12, so a curly quote or any other such
    // character slipping in fails the test.
    EXPECT_EQ(nonASCIIBytes(agentDocs), 3 + 3 * 3u) << "one em dash and three arrows, nothing else";

    EXPECT_EQ(lineCount(claudeSkill), 56u);
    EXPECT_FALSE(claudeSkill.ends_with('\n'));
    EXPECT_TRUE(claudeSkill.starts_with("---\nname: browser\ndescription: Drive a real macOS browser window (Corvane) from the terminal with corvctl " + emDash + " open pages,"));
    EXPECT_EQ(nonASCIIBytes(claudeSkill), 3u) << "one em dash, nothing else";
}

TEST(BuiltInTexts, AgreeWithTheUsageText)
{
    // The guide's setup line is the usage text's last line, as an indented block.
    std::string_view lastUsageLine = usageText.substr(usageText.rfind('\n') + 1);
    // The test stops here if the line is not the expected one, as the next check builds its search
    // text from it. The line brings two spaces of its own and two more are added below, which
    // makes the four that Markdown needs for a code block.
    ASSERT_TRUE(lastUsageLine.starts_with("  sudo ln -sf "));
    EXPECT_TRUE(contains(agentDocs, "## Setup (once)\n\n  " + std::string(lastUsageLine) + "\n\n"));

    // One example address everywhere.
    EXPECT_TRUE(contains(usageText, "corvctl open https://example.com && corvctl wait"));
    EXPECT_TRUE(contains(agentDocs, "    corvctl open --new https://example.com\n    corvctl wait\n"));
    EXPECT_TRUE(contains(claudeSkill, "```sh\ncorvctl open --new https://example.com\ncorvctl wait\n"));

    EXPECT_TRUE(contains(claudeSkill, "```sh\ncorvctl docs\n```"));
    // The pipe inside the command carries a backslash, since a bare one would end the Markdown
    // table cell.
    EXPECT_TRUE(contains(agentDocs, "| `get [url\\|current]` |"));
}
