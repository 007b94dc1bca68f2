// The launch path: a tool that finds the pipe closed starts the app through
// its launcher, once, and waits for the pipe; a launcher that cannot even be
// started is reported at once.
#include "tests/support/fakeapp.h"
#include "tests/support/builttools.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Runs the command line tool as a separate process against a temporary home folder and checks its
// exit status, both output streams and the files left behind. placeTool lays out further copies of
// the tool, and supportDirectory gives the folder that holds its pipe. A FakeApp built with a log
// path plays the app that opens the pipe after a launch; the tests without one leave the launch
// unanswered, so the tool has to fail. Each test has its own temporary home, so no pipe, log or
// folder carries over to another.
const std::string launchingNotice = "Corvane not running - launching it...\n";
const std::string unavailableError = "Error: Could not reach the browser. Open Corvane manually and accept the EULA if prompted.\n";

// A copy of the tool at folder/Contents/Helpers/corvctl, with the recording
// launcher beside it unless told otherwise.
fs::path placeTool(const fs::path& folder, bool withLauncher = true)
{
    fs::path helpers = folder / "Contents" / "Helpers";
    fs::create_directories(helpers);
    // copy_file without options throws when the target exists, so a given folder can be passed
    // here only once.
    fs::copy_file(quickTool, helpers / "corvctl");
    if (withLauncher)
        fs::copy_file(RECORD_LAUNCH_PATH, helpers / "corvane-open");
    return helpers / "corvctl";
}

fs::path supportDirectory(const fs::path& home)
{
    return home / "Library/Containers" / testBundleIdentifier / "Data/Library/Application Support/Corvane";
}

} // namespace

TEST(Launch, StartsTheAppAndSendsOnceItsPipeIsOpen)
{
    TemporaryDirectory home, place;
    fs::path bundle = place.path / "Corvane.app";
    fs::path linked = place.path / "bin" / "corvctl";
    fs::create_directories(linked.parent_path());
    // The folder bin holds nothing but this link. The second row below therefore passes only if
    // the tool follows the link to its real place before it looks for its bundle and launcher.
    fs::create_symlink(placeTool(bundle), linked);

    struct Case {
        std::string tool, launcherLog;
    };
    // Inside Corvane.app the launcher is handed the bundle's own path, in canonical form because
    // the temporary folder may itself be reached through a link. In the other two rows, among them
    // the folder ending in .APP, it gets -b and the bundle identifier.
    for (const Case& row : std::vector<Case> {
             {quickTool, std::string("-b\n") + testBundleIdentifier + "\n"},
             {linked.string(), fs::canonical(bundle).string() + "\n"},
             {placeTool(place.path / "Corvane.APP").string(), std::string("-b\n") + testBundleIdentifier + "\n"},
         }) {
        fs::path log = home.path / "launcher.log";
        // The rows share one log path. The old log must go before the next FakeApp is built on it,
        // or the launch of the row before could be taken for this one.
        fs::remove(log);
        FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; }, log.string());
        ToolRun result = runTool(row.tool, {"tabs"}, {.home = home.path.string()});
        EXPECT_EQ(result.status, 0) << row.tool;
        // The whole stream is compared, so a second notice or a stray warning fails the row.
        EXPECT_EQ(result.standardError, launchingNotice) << row.tool;
        EXPECT_EQ(result.standardOutput, "{\"ok\":true}\n") << row.tool;
        EXPECT_EQ(readFile(log), row.launcherLog) << row.tool;
        // One command for each run: the wait for the pipe must not make the tool send its line
        // twice.
        EXPECT_EQ(app.commands(), std::vector<std::string> {"tabs"});
    }
}

TEST(Launch, TheToolMakesTheAppsFolderPrivate)
{
    TemporaryDirectory home;
    std::filesystem::path log = home.path / "launcher.log";
    FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; }, log.string());
    ASSERT_EQ(runTool(quickTool, {"tabs"}, {.home = home.path.string()}).status, 0);

    // Every folder the tool made, from the home folder down, is open to its owner only.
    std::filesystem::path folder = home.path;
    for (const std::string& name : {"Library", "Containers", testBundleIdentifier, "Data", "Library", "Application Support", "Corvane", "responses"}) {
        // The name is added before the check, so the first folder looked at is home/Library and
        // the last is responses; the home folder itself is not judged.
        folder /= name;
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all) << folder;
    }

    // A home folder that is a file cannot hold them: the error names the one that could not be made.
    writeFile(home.path / "file", "");
    ToolRun blocked = runTool(quickTool, {"tabs"}, {.home = (home.path / "file").string()});
    EXPECT_EQ(blocked.status, 1);
    // The launching notice is absent, which shows that the folders are made before the tool tries
    // to launch.
    EXPECT_EQ(blocked.standardError, "Error: mkdir " + (home.path / "file" / "Library").string() + ": Not a directory\n");
    EXPECT_EQ(blocked.standardOutput, "");
}

TEST(Launch, GivesUpWhenThePipeNeverOpens)
{
    TemporaryDirectory home;
    fs::create_directories(supportDirectory(home.path));
    // Opening such a pipe for writing blocks until a reader comes, unless O_NONBLOCK is given, in
    // which case it fails. The tool must take that failure as an app that is not running.
    ASSERT_EQ(mkfifo((supportDirectory(home.path) / "cli.pipe").c_str(), 0600), 0); // a pipe that nobody reads

    ToolRun result = runTool(quickTool, {"tabs"}, {.home = home.path.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, launchingNotice + unavailableError);
    EXPECT_EQ(readFile(home.path / "launcher.log"), std::string("-b\n") + testBundleIdentifier + "\n");
}

TEST(Launch, ALauncherThatCannotBeStartedIsReportedBeforeTheWait)
{
    TemporaryDirectory home, place;
    fs::path missing = placeTool(place.path / "Missing.app", false);
    fs::path notAProgram = placeTool(place.path / "Text.app", false);
    // The file is written without execute permission, so it is there but cannot be spawned. That
    // gives the second reason below, where the missing file gives the first.
    writeFile(notAProgram.parent_path() / "corvane-open", "not a program\n");

    struct Case {
        fs::path tool;
        std::string reason;
    };
    for (const Case& row : std::vector<Case> {
             {missing, "No such file or directory"},
             {notAProgram, "Permission denied"},
         }) {
        ToolRun result = runTool(row.tool.string(), {"tabs"}, {.home = home.path.string()});
        EXPECT_EQ(result.status, 1);
        // The three parts come in a fixed order: the notice, the reason with the full launcher
        // path, then the general error.
        EXPECT_EQ(result.standardError, launchingNotice + "Could not start the launcher: posix_spawn " + (row.tool.parent_path() / "corvane-open").string() + ": " + row.reason + "\n" + unavailableError);
    }
}

TEST(Launch, WhatIsNotAPipeAtThePipesPlaceIsNeverWrittenInto)
{
    TemporaryDirectory home, elsewhere;
    fs::path pipe = supportDirectory(home.path) / "cli.pipe";
    fs::path target = elsewhere.path / "precious.txt";
    const std::string precious = "a file outside the app's folder\n";

    for (bool link : {false, true}) {
        fs::create_directories(pipe.parent_path());
        // Removes the plain file of the first pass, without which create_symlink would throw. On a
        // link it would remove the link and not its target.
        fs::remove(pipe);
        writeFile(target, precious);
        if (link)
            fs::create_symlink(target, pipe);
        else
            writeFile(pipe, precious);
        ToolRun result = runTool(quickTool, {"tabs"}, {.home = home.path.string()});
        EXPECT_EQ(result.status, 1) << link;
        EXPECT_EQ(result.standardError, launchingNotice + unavailableError) << link;
        EXPECT_EQ(readFile(target), precious) << link;
        // In the link pass this reads through the link to the target; in the other pass it reads
        // the plain file. Both must still hold the bytes written above.
        EXPECT_EQ(readFile(pipe), precious) << link;
    }
}
