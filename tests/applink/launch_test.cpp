// The launch path: a tool that finds the pipe closed starts the app through
// its launcher, once, and waits for the pipe.
#include "tests/support/fakeapp.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

const std::string recordingTool = RECORDING_TOOL_PATH;
const std::string launchingNotice = "Corvane not running - launching it...\n";

// A copy of the tool placed at folder/Contents/Helpers/corvctl.
std::filesystem::path placeTool(const std::filesystem::path& folder)
{
    std::filesystem::path helpers = folder / "Contents" / "Helpers";
    std::filesystem::create_directories(helpers);
    std::filesystem::copy_file(recordingTool, helpers / "corvctl");
    return helpers / "corvctl";
}

} // namespace

TEST(Launch, StartsTheAppAndSendsOnceItsPipeIsOpen)
{
    TemporaryDirectory home, place;
    std::filesystem::path bundle = place.path / "Corvane.app";
    std::filesystem::path linked = place.path / "bin" / "corvctl";
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(placeTool(bundle), linked);

    struct Case {
        std::string tool, launcherLog;
    };
    for (const Case& row : std::vector<Case> {
             {recordingTool, std::string("-b\n") + testBundleIdentifier + "\n"},
             {linked.string(), std::filesystem::canonical(bundle).string() + "\n"},
             {placeTool(place.path / "Corvane.APP").string(), std::string("-b\n") + testBundleIdentifier + "\n"},
         }) {
        std::filesystem::path log = home.path / "launcher.log";
        std::filesystem::remove(log);
        FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; }, log.string());
        ToolRun result = runTool(row.tool, {"tabs"}, {.home = home.path.string()});
        EXPECT_EQ(result.status, 0) << row.tool;
        EXPECT_EQ(result.standardError, launchingNotice) << row.tool;
        EXPECT_EQ(result.standardOutput, "{\"ok\":true}\n") << row.tool;
        EXPECT_EQ(readFile(log), row.launcherLog) << row.tool;
        EXPECT_EQ(app.commands(), std::vector<std::string> {"tabs"});
    }
}

TEST(Launch, TheToolMakesTheAppsFolderPrivate)
{
    TemporaryDirectory home;
    std::filesystem::path log = home.path / "launcher.log";
    FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; }, log.string());
    ASSERT_EQ(runTool(recordingTool, {"tabs"}, {.home = home.path.string()}).status, 0);

    // Every folder the tool made, from the home folder down, is open to its owner only.
    std::filesystem::path folder = home.path;
    for (const std::string& name : {"Library", "Containers", testBundleIdentifier, "Data", "Library", "Application Support", "Corvane", "responses"}) {
        folder /= name;
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all) << folder;
    }

    // A home folder that is a file cannot hold them: the error names the one that could not be made.
    writeFile(home.path / "file", "");
    ToolRun blocked = runTool(recordingTool, {"tabs"}, {.home = (home.path / "file").string()});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.standardError, "Error: mkdir " + (home.path / "file" / "Library").string() + ": Not a directory\n");
    EXPECT_EQ(blocked.standardOutput, "");
}

// Takes about twenty seconds: the tool keeps trying the pipe that long.
TEST(Launch, GivesUpWhenThePipeNeverOpens)
{
    TemporaryDirectory home;
    std::filesystem::path support = home.path / "Library/Containers" / testBundleIdentifier / "Data/Library/Application Support/Corvane";
    std::filesystem::create_directories(support);
    ASSERT_EQ(mkfifo((support / "cli.pipe").c_str(), 0600), 0); // a pipe that nobody reads

    ToolRun result = runTool(recordingTool, {"tabs"}, {.home = home.path.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, launchingNotice + "Error: Could not reach the browser. Open Corvane manually and accept the EULA if prompted.\n");
    EXPECT_EQ(readFile(home.path / "launcher.log"), std::string("-b\n") + testBundleIdentifier + "\n");
}
