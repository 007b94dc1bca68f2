// corvane-open, the launcher that stands in for /usr/bin/open: it starts a
// bundle's program detached, given the bundle or its identifier. The bundles
// here are fakes whose program records how it was started.
#include "tests/support/toolrun.h"

#include "applink/applink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string launcher = LAUNCHER_PATH;

// A bundle whose program writes its session and the HOME it got, then exits.
fs::path makeFakeBundle(const fs::path& folder, const std::string& identifier)
{
    fs::path bundle = folder / "Fake.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    // The launcher needs both entries: the identifier is what "-b" searches for, and the
    // executable names the program to start under Contents/MacOS.
    writeFile(bundle / "Contents" / "Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>" + identifier + "</string>"
        "<key>CFBundleExecutable</key><string>Fake</string></dict></plist>\n");
    fs::path program = bundle / "Contents" / "MacOS" / "Fake";
    // Field 6 of /proc/PID/stat is the session, and $$ is the script's own process. The greeting
    // is printed first, so it is out by the time "started" exists. The number goes to a temporary
    // file that is then renamed, so a waiting test cannot read a half-written one.
    writeFile(program,
        "#!/bin/sh\n"
        "echo 'the fake app says hello'\n"
        "cut -d' ' -f6 /proc/$$/stat > \"$HOME/started.tmp\" && mv \"$HOME/started.tmp\" \"$HOME/started\"\n");
    fs::permissions(program, fs::perms::owner_all);
    return bundle;
}

bool eventuallyExists(const fs::path& path)
{
    // At most 200 waits of 50 ms, about 10 seconds. The path is looked at once more after the
    // loop, so a file that appears during the last wait still counts.
    for (int attempt = 0; attempt < 200 && !fs::exists(path); ++attempt)
        usleep(50000);
    return fs::exists(path);
}

} // namespace

TEST(Launcher, StartsTheBundleProgramInASessionOfItsOwnWithItsOutputInTheLog)
{
    std::string identifier = "test.corvane.fake";
    for (bool byIdentifier : {false, true}) {
        TemporaryDirectory home;
        // The bundle sits in the Applications folder of the test's HOME, where the launcher can
        // find it by identifier alone; the second round passes no path.
        fs::path bundle = makeFakeBundle(home.path / "Applications", identifier);
        std::vector<std::string> arguments = byIdentifier ? std::vector<std::string> {"-b", identifier} : std::vector<std::string> {bundle.string()};
        ToolRun result = runTool(launcher, arguments, {.home = home.path.string()});
        EXPECT_EQ(result.status, 0) << result.standardError;
        ASSERT_TRUE(eventuallyExists(home.path / "started")) << byIdentifier;
        // The launcher does not wait for the program, hence the wait above. A session other than
        // the test's own shows that the program was detached.
        EXPECT_NE(std::stol(readFile(home.path / "started")), static_cast<long>(getsid(0))) << byIdentifier;
        // The log's folder is worked out from the same home and identifier the launcher had, so
        // both must agree on it.
        fs::path log = makeAppLink(home.path.string(), {"", identifier, ""}).supportDirectory + "/Corvane.log";
        EXPECT_TRUE(eventuallyExists(log));
        EXPECT_EQ(readFile(log), "the fake app says hello\n");
    }
}

TEST(Launcher, ReportsABundleThatCannotBeFoundOrStarted)
{
    TemporaryDirectory home;
    fs::path empty = home.path / "Empty.app";
    fs::create_directories(empty);
    struct Case {
        std::vector<std::string> arguments;
        std::string errorPart;
        int status;
    };
    // Status 1 means the app could not be found or started, 2 that the arguments were wrong.
    // Empty.app has no Info.plist, so the program looked for has the default name Corvane.
    for (const Case& row : std::vector<Case> {
             {{"-b", "test.corvane.nowhere"}, "no app with the identifier test.corvane.nowhere", 1},
             {{empty.string()}, "no program to start at " + empty.string() + "/Contents/MacOS/Corvane", 1},
             {{}, "usage: corvane-open", 2},
         }) {
        ToolRun result = runTool(launcher, row.arguments, {.home = home.path.string()});
        EXPECT_EQ(result.status, row.status);
        EXPECT_NE(result.standardError.find(row.errorPart), std::string::npos) << result.standardError;
    }
}
