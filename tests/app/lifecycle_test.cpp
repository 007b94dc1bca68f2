// The app's life: it stops cleanly on SIGTERM, and it stops with its browser,
// so that the next command starts both afresh. Each test runs an app of its own.
#include "tests/app/appsession.h"
#include "tests/app/localwebserver.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string launchingNotice = "Corvane not running - launching it...\n";

// The name in the stat line stands in brackets and may itself hold spaces or brackets, so the
// search is for the last ")". After it come a space, the one-letter state and a space, which puts
// the parent 4 characters on: in "42 (a) b) S 7" that is the 7. Gives -1 when there is no bracket.
pid_t parentOf(pid_t process)
{
    std::string stat = readFile("/proc/" + std::to_string(process) + "/stat");
    size_t end = stat.rfind(')');
    return end == std::string::npos ? -1 : static_cast<pid_t>(std::stol(stat.substr(end + 4)));
}

} // namespace

TEST(AppLifecycle, SIGTERMClosesTheBrowserAndRemovesThePipeAndTheProfileOutlivesIt)
{
    AppSession app(CORVCTL_PATH);
    LocalWebServer server;
    std::string page = server.address("/link-to-slow-page");
    ASSERT_EQ(app.run({"open", page}).status, 0);
    ASSERT_EQ(app.run({"wait"}).status, 0);
    // The max-age matters: a cookie without a lifetime belongs to the browser session and would
    // not be expected after a restart.
    ASSERT_EQ(app.run({"js", "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('stored', 'yes')"}).status, 0);
    std::optional<pid_t> process = app.appProcess();
    ASSERT_TRUE(process);
    ASSERT_TRUE(fs::exists(app.pipePath()));
    // This shows that the search does find the browser, so the empty result expected after the
    // signal means something.
    ASSERT_FALSE(processesMentioning(app.home.path.string()).empty()) << "the browser runs";

    ASSERT_EQ(kill(*process, SIGTERM), 0);
    // Once the process is gone the pipe must be gone too, so that is checked without waiting. The
    // browser's processes may take a little longer and get a wait of their own.
    EXPECT_TRUE(eventually([&] { return !isRunning(*process); }));
    EXPECT_FALSE(fs::exists(app.pipePath()));
    EXPECT_TRUE(eventually([&] { return processesMentioning(app.home.path.string()).empty(); }));

    // Cookies and storage are in the profile, which the next start takes up again.
    ASSERT_EQ(app.run({"open", page}).status, 0);
    ASSERT_EQ(app.run({"wait"}).status, 0);
    // Cookies and storage belong to the page's origin, so the same address is opened again, on the
    // server that has kept running throughout.
    EXPECT_EQ(app.run({"js", "document.cookie + ' ' + localStorage.getItem('stored')"}).standardOutput, "{\"ok\":true,\"result\":\"kept=1 yes\"}\n");
}

TEST(AppLifecycle, WhenTheBrowserDiesTheAppStopsAndTheNextCommandStartsBothAgain)
{
    // The bundle's own copy of the tool starts the bundle it sits in.
    AppSession app((fs::path(CORVCTL_PATH).parent_path() / "Corvane.app/Contents/Helpers/corvctl").string());
    ToolRun first = app.run({"tabs"});
    ASSERT_EQ(first.status, 0) << first.standardError;
    EXPECT_EQ(first.standardError, launchingNotice);
    std::optional<pid_t> process = app.appProcess();
    ASSERT_TRUE(process);

    // The browser's helper processes can mention the home folder too. Only the one whose parent is
    // the app is the browser itself, and there must be exactly one before it is killed.
    std::vector<pid_t> browsers;
    for (pid_t candidate : processesMentioning(app.home.path.string())) {
        if (parentOf(candidate) == *process)
            browsers.push_back(candidate);
    }
    ASSERT_EQ(browsers.size(), 1u);
    // SIGKILL cannot be caught, so the browser gets no chance to say goodbye; the app has to
    // notice the loss by itself.
    ASSERT_EQ(kill(browsers[0], SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return !isRunning(*process); }));
    EXPECT_FALSE(fs::exists(app.pipePath()));

    ToolRun again = app.run({"js", "1+1"});
    EXPECT_EQ(again.status, 0) << again.standardError;
    // The notice appears again, so this command found no running app and launched one.
    EXPECT_EQ(again.standardError, launchingNotice);
    EXPECT_EQ(again.standardOutput, "{\"ok\":true,\"result\":2}\n");
    EXPECT_NE(app.appProcess(), process);
}

TEST(AppLifecycle, AnInstalledToolStartsTheInstalledApp)
{
    TemporaryDirectory prefix;
    // Installs the built tree into a temporary prefix, so the test sees the layout an installed
    // copy has and leaves the system alone.
    ToolRun install = runTool(CMAKE_COMMAND, {"--install", BUILD_DIRECTORY, "--prefix", prefix.path.string()});
    ASSERT_EQ(install.status, 0) << install.standardOutput << install.standardError;
    fs::path bundle = prefix.path / "lib/corvane/Corvane.app";
    fs::path linked = prefix.path / "links/corvctl";
    fs::create_directories(linked.parent_path());
    fs::create_symlink(bundle / "Contents/Helpers/corvctl", linked);

    // The copy in bin finds the app by its identifier; a link into the bundle finds the bundle.
    for (const fs::path& tool : {prefix.path / "bin/corvctl", linked}) {
        AppSession app(tool.string());
        // The start page lies inside the bundle, so its path tells which bundle was started and
        // not just that some app answered.
        ToolRun result = app.run({"js", "location.pathname"});
        EXPECT_EQ(result.status, 0) << tool << ": " << result.standardError;
        EXPECT_EQ(nlohmann::json::parse(result.standardOutput, nullptr, false).value("result", ""), (bundle / "Contents/Resources/start.html").string()) << tool;
    }
}

TEST(AppLifecycle, TheAppMakesAFolderLeftOpenByAnOlderToolPrivate)
{
    AppSession app(CORVCTL_PATH);
    // The folders are made before the first command, so the app meets them already there with mode
    // 0755 and has to tighten them; creating new ones privately would not be enough.
    fs::create_directories(app.supportDirectory / "responses");
    for (const fs::path& folder : {app.supportDirectory, app.supportDirectory / "responses"})
        fs::permissions(folder, fs::perms(0755));

    ASSERT_EQ(app.run({"tabs"}).status, 0);
    // owner_all is mode 0700, compared exactly: group and others must have lost their access, and
    // the owner must have kept full access.
    for (const fs::path& folder : {app.supportDirectory, app.supportDirectory / "responses"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}
