// Agent client setup end to end: the real tool, with recording stand-ins for
// the codex and claude clients first on the search path.
#include "tests/support/builttools.h"
#include "tests/support/toolrun.h"

#include "main/builtintexts.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

using platform::JSON;

// canonical() resolves links, so this is the path the tool should report even when it was started
// through a link.
const std::string realTool = std::filesystem::canonical(tool).string();

// Tests compare the whole output with this text, so the sorted keys, the layout and the final line
// feed are all part of what is checked.
std::string pretty(const JSON& value)
{
    return platform::writeJSON(value, platform::JSONLayout::prettySorted) + "\n";
}

JSON installed(const std::string& client, const std::string& status = "installed")
{
    return {{"client", client}, {"ok", true}, {"status", status}};
}

// A failed entry has no "ok" member at all, rather than one set to false.
JSON failed(const std::string& client, const std::string& error)
{
    return {{"client", client}, {"error", error}};
}

// A stand-in client. It logs every call with its arguments bracketed, and
// answers `mcp get` with 0 once an `mcp add` has succeeded, as the real
// clients do. addOutput is a printf format.
struct StandIn {
    // Also the file name of the script, and so the command under which the tool finds it.
    std::string name;
    // The text lands between single quotes in the script, so it must not contain one. A percent
    // sign would start a printf directive, and backslash escapes are resolved by printf when the
    // script runs.
    std::string addOutput = "";
    // Any value but 0 makes `mcp add` fail and leaves the client unregistered, so a later `mcp
    // get` fails too.
    int addStatus = 0;
};

// A folder of its own for one run: the stand-ins, their log and a home.
struct ClientSandbox {
    // This has to stay the first member: the paths below are built from it, and members are
    // initialised in the order of their declaration.
    TemporaryDirectory folder;
    std::filesystem::path bin = folder.path / "bin";
    std::filesystem::path home = folder.path / "home";
    std::filesystem::path log = folder.path / "calls.log";

    ClientSandbox()
    {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(home);
    }

    void install(const StandIn& client)
    {
        std::filesystem::path script = bin / client.name;
        // The script is a new process on every call, so this marker file is its only memory of an
        // earlier successful add.
        std::string registered = (folder.path / (client.name + ".registered")).string();
        // The call is logged before anything else, as a line such as "codex [mcp] [get]
        // [corvane]"; the brackets show where each argument starts and ends. The second argument
        // then picks the answer. For get, the result of `test -e` is the exit status of the
        // script. For add, the marker is only touched when the wanted status is 0, and the script
        // then exits with that status.
        writeFile(script, "#!/bin/sh\n"
                          "printf '%s' '" + client.name + "' >> '" + log.string() + "'\n"
                          "for argument in \"$@\"; do printf ' [%s]' \"$argument\" >> '" + log.string() + "'; done\n"
                          "echo >> '" + log.string() + "'\n"
                          "case \"$2\" in\n"
                          "get) test -e '" + registered + "' ;;\n"
                          "add) printf '" + client.addOutput + "'\n"
                          "     [ " + std::to_string(client.addStatus) + " -eq 0 ] && touch '" + registered + "'\n"
                          "     exit " + std::to_string(client.addStatus) + " ;;\n"
                          "esac\n");
        // Without the execute permission the shell script could not be run as a command from the
        // search path.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec);
    }

    // The log is only ever appended to, so after a second run in the same sandbox the result still
    // starts with the calls of the first.
    std::vector<std::string> calls()
    {
        std::vector<std::string> lines;
        std::istringstream text(readFile(log));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Only the stand-ins and the system's own programs are on the search path.
    ToolRun run(const std::vector<std::string>& arguments, const std::string& program = tool, std::filesystem::path workingDirectory = {})
    {
        // The home lies inside the sandbox folder, so a skill installed there by default can be
        // checked without touching the real home.
        return runTool(program, arguments, {.home = home.string(), .workingDirectory = workingDirectory, .environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}}});
    }

    // Creating a link that already exists throws, so call this once per sandbox and keep the path.
    std::string linkToTool()
    {
        std::filesystem::path link = folder.path / "corvctl";
        std::filesystem::create_symlink(tool, link);
        return link.string();
    }
};

// GoogleTest makes a new fixture object for each test, so every test that uses this one starts
// with its own empty sandbox.
struct ClientSetupTest : testing::Test, ClientSandbox {};

} // namespace

TEST_F(ClientSetupTest, InstallMCPRegistersEachClientOnceWithTheRealToolPath)
{
    install({"codex"});
    install({"claude"});
    std::string link = linkToTool();

    ToolRun first = run({"install-mcp"}, link);
    EXPECT_EQ(first.status, 0) << first.standardError;
    EXPECT_EQ(first.standardError, "");
    EXPECT_EQ(first.standardOutput, pretty({{"ok", true}, {"results", {installed("codex"), installed("claude")}}}));
    // Each client is asked first and registered only after its get has failed. The registered
    // command is the real path although the tool was started through the link. Only claude is
    // given a scope, and the "--" keeps the command that follows apart from the client's own
    // options.
    EXPECT_EQ(calls(), (std::vector<std::string> {
                           "codex [mcp] [get] [corvane]",
                           "codex [mcp] [add] [corvane] [--] [" + realTool + "] [mcp]",
                           "claude [mcp] [get] [corvane]",
                           "claude [mcp] [add] [--scope] [user] [corvane] [--] [" + realTool + "] [mcp]",
                       }));

    // The markers left by the first run now make both get calls succeed, so no add may follow.
    ToolRun second = run({"install-mcp", "ALL"}, link);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.standardOutput, pretty({{"ok", true}, {"results", {installed("codex", "already configured"), installed("claude", "already configured")}}}));
    std::vector<std::string> log = calls();
    // Four calls from the first run and two from this one. The test stops on any other number,
    // because the next lines index into the list.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4], "codex [mcp] [get] [corvane]");
    EXPECT_EQ(log[5], "claude [mcp] [get] [corvane]");
}

TEST(ClientSetup, InstallMCPReportsEachClientAndFailsOnlyWhenNoneIsOk)
{
    struct Case {
        std::string title;
        std::vector<StandIn> clients;
        std::vector<std::string> arguments;
        int status;
        JSON results;
    };
    // One good client is enough for status 0, even beside a failed one. An unknown client gets an
    // entry of its own that lists the supported words. The output of a failing add becomes its
    // error text with the surrounding white space cut off: "\n  some error\n" is reported as "some
    // error". The bytes printed in the last row are not valid UTF-8, and the error is then empty.
    for (const Case& row : std::vector<Case> {
             {"one client missing", {{"claude"}}, {"install-mcp", "all"}, 0, {failed("codex", "codex is not installed"), installed("claude")}},
             {"no client", {}, {"install-mcp"}, 1, {failed("codex", "codex is not installed"), failed("claude", "claude is not installed")}},
             {"client word in capitals", {{"codex"}, {"claude"}}, {"INSTALL-MCP", "CLAUDE", "ignored"}, 0, {installed("claude")}},
             {"unknown client", {{"codex"}, {"claude"}}, {"install-mcp", "vscode"}, 1, {failed("vscode", "supported clients: codex, claude, all")}},
             {"failing add", {{"codex", "\\n  some error\\n", 1}}, {"install-mcp", "codex"}, 1, {failed("codex", "some error")}},
             {"failing add beside a good one", {{"codex", "\\377\\376", 3}, {"claude"}}, {"install-mcp"}, 0, {failed("codex", ""), installed("claude")}},
         }) {
        // Each row needs its own sandbox, since markers and logged calls from an earlier row would
        // change the outcome.
        ClientSandbox setup;
        for (const StandIn& client : row.clients)
            setup.install(client);
        ToolRun result = setup.run(row.arguments);
        std::string summary = pretty({{"ok", row.status == 0}, {"results", row.results}});
        EXPECT_EQ(result.status, row.status) << row.title;
        // The summary is the same JSON in both outcomes, but it goes to standard output on success
        // and to standard error on failure, with the other stream left empty.
        EXPECT_EQ(result.standardOutput, row.status == 0 ? summary : "") << row.title;
        EXPECT_EQ(result.standardError, row.status == 0 ? "" : summary) << row.title;
        // Only the clients asked for are ever run.
        for (const std::string& call : setup.calls()) {
            // The client's name is the part of the log line before the first space.
            std::string client = call.substr(0, call.find(' '));
            bool asked = std::any_of(row.results.begin(), row.results.end(), [&](const JSON& entry) { return entry["client"] == client; });
            EXPECT_TRUE(asked) << row.title << ": " << call;
        }
    }
}

TEST_F(ClientSetupTest, MCPConfigThroughALinkNamesTheRealTool)
{
    ToolRun result = run({"mcp-config", "ignored"}, linkToTool());
    // The array is spelled out because a single string in braces could otherwise be taken for the
    // string itself.
    JSON snippet = {{"mcpServers", {{"corvane", {{"command", realTool}, {"args", JSON::array({"mcp"})}}}}}};
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, pretty(snippet));
    // The expected text above comes from the project's own JSON writer, so it would follow a
    // change in escaping there. This check fixes the escaped slash independently, using the first
    // character of the absolute path.
    EXPECT_NE(result.standardOutput.find("\"command\": \"\\/"), std::string::npos) << "slashes are escaped";
}

TEST_F(ClientSetupTest, InstallSkillWritesTheSkillIntoEveryMissingFolder)
{
    struct Case {
        std::vector<std::string> arguments;
        std::filesystem::path base;
    };
    // The base is an absolute folder, a folder relative to the working directory, or the home when
    // none is given. In the second row "nested/./deeper/" must be reported as nested/deeper,
    // without the dot and the final slash.
    for (const Case& row : std::vector<Case> {
             {{"install-skill", (folder.path / "x").string()}, folder.path / "x"},
             {{"install-skill", "nested/./deeper/"}, folder.path / "nested" / "deeper"},
             {{"INSTALL-SKILL"}, home},
         }) {
        std::string skillFile = (row.base / ".claude" / "skills" / "browser" / "SKILL.md").string();
        // The working directory only matters to the row with the relative folder, which is
        // resolved against it.
        ToolRun result = run(row.arguments, tool, folder.path);
        EXPECT_EQ(result.status, 0) << skillFile << "\n" << result.standardError;
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(result.standardOutput, pretty({{"ok", true}, {"path", skillFile}}));
        EXPECT_EQ(readFile(skillFile), claudeSkill) << skillFile;
    }

    // A second install replaces the old file whole and leaves nothing beside it.
    std::filesystem::path skillFolder = home / ".claude" / "skills" / "browser";
    // The old text is the new one plus a tail. Writing over it without truncating the file would
    // leave that tail behind and fail the next comparison.
    writeFile(skillFolder / "SKILL.md", std::string(claudeSkill) + "\nan older, longer skill");
    EXPECT_EQ(run({"install-skill"}).status, 0);
    EXPECT_EQ(readFile(skillFolder / "SKILL.md"), claudeSkill);
    // The count of 1 is SKILL.md itself, so a temporary file left in the folder would show up
    // here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(skillFolder), std::filesystem::directory_iterator()), 1);
}

TEST_F(ClientSetupTest, InstallSkillReportsWhereItCannotWrite)
{
    // With a regular file as the base, the folders below it cannot be created.
    std::filesystem::path fileAsBase = folder.path / "plain-file";
    writeFile(fileAsBase, "not a folder");
    // Here the folders exist, but a directory already has the name of the skill file, so the
    // failure comes at the file itself.
    std::filesystem::path folderAsSkill = folder.path / "taken" / ".claude" / "skills" / "browser" / "SKILL.md";
    std::filesystem::create_directories(folderAsSkill);

    struct Case {
        std::filesystem::path base;
        std::string description;
    };
    for (const Case& row : std::vector<Case> {
             {fileAsBase, "Not a directory"},
             {folder.path / "taken", "Is a directory"},
         }) {
        std::string skillFile = (row.base / ".claude" / "skills" / "browser" / "SKILL.md").string();
        ToolRun result = run({"install-skill", row.base.string()});
        EXPECT_EQ(result.status, 1) << skillFile;
        EXPECT_EQ(result.standardOutput, "");
        // The error is one plain line, not JSON as for install-mcp, and ends with the system's
        // description of the cause.
        EXPECT_EQ(result.standardError, "Error: could not write the skill to " + skillFile + ": " + row.description + "\n");
    }
    // The single entry is the directory that was put in the place of SKILL.md.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folderAsSkill.parent_path()), std::filesystem::directory_iterator()), 1)
        << "no half-written file is left behind";
}
