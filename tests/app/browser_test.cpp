// corvctl against the app and a real headless Chromium, end to end: the first
// command launches the app through corvctl's own launch path, and every test
// of this suite then drives that one app through the built tool.
#include "tests/app/appsession.h"
#include "tests/app/localwebserver.h"

#include "app/model/navigation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path fixtures = FIXTURES_DIRECTORY;

// The tests both pass this string to open and expect it back as the page's url, so it must be
// spelled as the browser reports it.
std::string fixture(const std::string& name)
{
    return fileAddress(fixtures / name);
}

// With exceptions turned off, text that is not JSON becomes a discarded value instead of a throw.
// It contains no key and equals no expected object, so the caller's own expectation fails and
// shows it.
json parsed(const std::string& text)
{
    return json::parse(text, nullptr, false);
}

// The defaulted equality also lets an optional be compared with a plain PNGSize. An empty optional
// equals no size, so a missing or broken picture fails the comparison with no extra check.
struct PNGSize {
    uint32_t width = 0, height = 0;
    bool operator==(const PNGSize&) const = default;
};

// Reads the size from the first 24 bytes alone: the 8-byte signature, the 4-byte length of the
// first chunk, its name IHDR at offset 12, then width at 16 and height at 20. The picture data
// behind them is not looked at, so a size here does not prove that the whole file decodes.
std::optional<PNGSize> pngSize(const std::string& bytes)
{
    // The length check must come first: compare throws when its offset lies beyond the end of the
    // string, and the reads below index up to byte 23.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto number = [&](size_t offset) {
        // PNG stores numbers with the highest byte first: 00 00 05 00 gives 5 << 8, or 1280. The
        // cast to uint8_t comes before the widening because char may be signed; a byte 0x90 would
        // otherwise become 0xFFFFFF90 and overwrite the bytes above it.
        return uint32_t(uint8_t(bytes[offset])) << 24 | uint32_t(uint8_t(bytes[offset + 1])) << 16
            | uint32_t(uint8_t(bytes[offset + 2])) << 8 | uint32_t(uint8_t(bytes[offset + 3]));
    };
    return PNGSize {number(16), number(20)};
}

// The app is launched once for the suite, so whatever a test changes beyond the tabs (settings,
// files in the support directory) is still there for the next one. SetUp brings back only the
// single blank tab; a test that writes settings has to put them back itself. The helpers divide by
// outcome: answer expects success, failure expects an error, and run leaves the judgement to the
// test.
class BrowserApp : public testing::Test {
protected:
    static inline AppSession* app = nullptr;
    // Kept from the suite's setup because only the very first command finds no app running. By the
    // time a test body runs, SetUp has sent commands of its own.
    static inline ToolRun firstRun;

    static void SetUpTestSuite()
    {
        app = new AppSession(CORVCTL_PATH);
        // This has to be the first command of the session: its output is what the launch test
        // examines.
        firstRun = app->run({"tabs"});
    }

    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

    // Every test starts from one blank tab.
    void SetUp() override
    {
        // A fatal failure in SetUp, also one inside openAndWait, makes GoogleTest skip the test
        // body, so no test runs on tabs left in an unknown state.
        json tabs = parsed(app->run({"tabs"}).standardOutput);
        ASSERT_TRUE(tabs.contains("tabs")) << tabs;
        // The count is taken once and one tab is left over: with three tabs, close runs for 3 and
        // for 2. The remaining tab is navigated rather than closed, so it keeps the history of
        // earlier tests.
        for (size_t count = tabs["tabs"].size(); count > 1; --count)
            ASSERT_EQ(run({"close"}).status, 0);
        openAndWait("about:blank");
    }

    static ToolRun run(const std::vector<std::string>& arguments, const fs::path& workingDirectory = {})
    {
        return app->run(arguments, workingDirectory);
    }

    // The answer on standard output of a command that must succeed.
    static json answer(const std::vector<std::string>& arguments)
    {
        // ASSERT macros return without a value, so they cannot be used in a function that returns
        // JSON. A wrong status is therefore recorded and the test goes on with whatever was
        // printed.
        ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments[0] << ": " << result.standardError;
        return parsed(result.standardOutput);
    }

    // The error object on standard error of a command that must fail.
    static json failure(const std::vector<std::string>& arguments)
    {
        // This holds every failing command to one form: status 1, nothing on standard output, and
        // a JSON object on standard error. A script can thus read standard output without first
        // sorting errors from answers.
        ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments[0] << ": " << result.standardOutput;
        EXPECT_EQ(result.standardOutput, "");
        return parsed(result.standardError);
    }

    static void openAndWait(const std::string& address)
    {
        // The answer to open says only that the load was started, so a test that reads the page
        // must wait as well. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_EQ(answer({"open", address}), json({{"ok", true}}));
        ASSERT_EQ(answer({"wait"}).value("ok", false), true);
    }

    static json jsResult(const std::string& program)
    {
        // A missing result reads as null, which is also what a program ending in undefined gives.
        // Tests that must tell the two apart compare the whole answer instead.
        return answer({"js", program}).value("result", json());
    }

    static json tabList()
    {
        return answer({"tabs"}).value("tabs", json::array());
    }
};

TEST_F(BrowserApp, FirstCommandLaunchesTheAppWhichListsItsStartPage)
{
    EXPECT_EQ(firstRun.status, 0) << firstRun.standardError;
    // The launch notice belongs on standard error, so that standard output holds JSON alone even
    // on the run that starts the app.
    EXPECT_EQ(firstRun.standardError, "Corvane not running - launching it...\n");
    json tabs = parsed(firstRun.standardOutput).value("tabs", json::array());
    ASSERT_EQ(tabs.size(), 1u) << firstRun.standardOutput;
    EXPECT_EQ(tabs[0]["index"], 1);
    EXPECT_EQ(tabs[0]["title"], "Corvane");
    EXPECT_EQ(tabs[0]["active"], true);
    // Only the end of the address is compared, since the part before it depends on where the app
    // was built.
    EXPECT_TRUE(tabs[0]["url"].get<std::string>().ends_with("/Corvane.app/Contents/Resources/start.html")) << tabs[0]["url"];
}

TEST_F(BrowserApp, OpenLoadsTheActiveTabAndWaitReportsThePage)
{
    ASSERT_EQ(answer({"open", fixture("first-page.html")}), json({{"ok", true}}));
    EXPECT_EQ(answer({"wait"}), json({{"ok", true}, {"url", fixture("first-page.html")}, {"title", "First page"}}));
    json tabs = tabList();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0], json({{"index", 1}, {"title", "First page"}, {"url", fixture("first-page.html")}, {"active", true}}));
}

// The browser tells a new title by no event: the tab list still shows the
// title the page has now, with no wait before it, and no title of the page
// before.
TEST_F(BrowserApp, TabsShowTheTitleThePageHasNow)
{
    openAndWait(fixture("first-page.html"));
    ASSERT_EQ(answer({"open", fixture("second-page.html")}), json({{"ok", true}}));
    // Load fires once per page, so a listener added after it would never be called and the promise
    // never settle. The readyState check covers a page that is already complete.
    ASSERT_EQ(jsResult("new Promise((done) => document.readyState === 'complete' ? done(1) : addEventListener('load', () => done(1)))"), 1);
    EXPECT_EQ(tabList()[0]["title"], "Second page");
    // This changes the title without any load, so a list that took titles only when a page loads
    // would still say Second page. The closing 1 gives the assertion a plain value to compare.
    ASSERT_EQ(jsResult("document.title = 'Renamed by the page'; 1"), 1);
    EXPECT_EQ(tabList()[0]["title"], "Renamed by the page");
}

TEST_F(BrowserApp, WaitGivesUpOnAPageThatNeverFinishesLoadingWithoutHoldingUpOthers)
{
    LocalWebServer server;
    // openAndWait would fail here, because its wait cannot succeed on this page.
    ASSERT_EQ(answer({"open", server.address("/never-loading")}), json({{"ok", true}}));
    // The wait's line is in the pipe before the js command's, so the app has it
    // first; three seconds leave the js command ample time to be answered first.
    std::string waiting = app->send("wait 3");
    // Another command is answered while the wait goes on; the page itself is there.
    EXPECT_EQ(jsResult("location.href"), server.address("/never-loading"));
    // The js answer has already arrived at this point. That the wait's response file does not
    // exist yet shows the js command overtook it.
    EXPECT_FALSE(fs::exists(app->supportDirectory / "responses" / waiting));
    EXPECT_EQ(parsed(app->answerTo(waiting)), json({{"error", "timeout waiting for page load"}}));
    openAndWait("about:blank"); // stop it before the server goes
}

TEST_F(BrowserApp, WaitAfterAClickWaitsForThePageTheClickOpens)
{
    LocalWebServer server;
    openAndWait(server.address("/link-to-slow-page"));
    EXPECT_EQ(answer({"click", "#slow"}), json({{"ok", true}}));
    // The page with the link has already finished loading, so a wait that looked only at the
    // current state could return at once with the old page. The expected url and title rule that
    // out.
    EXPECT_EQ(answer({"wait"}), json({{"ok", true}, {"url", server.address("/slow-page")}, {"title", "Slow page"}}));
}

TEST_F(BrowserApp, BackForwardAndReloadMoveThroughTheTabsHistory)
{
    // The tab that SetUp leaves has pages of earlier tests behind it, so back would succeed there.
    // A new tab has no earlier page.
    answer({"new"});
    EXPECT_EQ(failure({"back"}), json({{"error", "there is no earlier page in this tab's history"}}));
    openAndWait(fixture("first-page.html"));
    openAndWait(fixture("second-page.html"));

    EXPECT_EQ(answer({"back"}), json({{"ok", true}}));
    EXPECT_EQ(answer({"wait"})["title"], "First page");
    EXPECT_EQ(answer({"forward"}), json({{"ok", true}}));
    EXPECT_EQ(answer({"wait"})["title"], "Second page");
    EXPECT_EQ(failure({"forward"}), json({{"error", "there is no later page in this tab's history"}}));

    // The title is the same before and after a reload and proves nothing. A property on window
    // lasts only as long as its document, so its absence afterwards shows that the page was really
    // loaded again.
    jsResult("window.markerFromBeforeTheReload = 1");
    EXPECT_EQ(answer({"reload"}), json({{"ok", true}}));
    EXPECT_EQ(answer({"wait"})["title"], "Second page");
    EXPECT_EQ(jsResult("typeof window.markerFromBeforeTheReload"), "undefined");
}

TEST_F(BrowserApp, NewSwitchAndCloseKeepTabsInOrderWithOneActive)
{
    openAndWait(fixture("first-page.html"));
    EXPECT_EQ(answer({"new"}), json({{"ok", true}}));
    json tabs = tabList();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]["active"], false);
    EXPECT_EQ(tabs[1]["active"], true);
    EXPECT_EQ(tabs[1]["url"], "about:blank");

    EXPECT_EQ(answer({"switch", "1"}), json({{"ok", true}}));
    EXPECT_EQ(jsResult("document.title"), "First page"); // commands act on the tab switched to
    // Two tabs are open, so 1 and 2 are valid. The rows try the first index past the end, the zero
    // that counting from 0 would allow, and a negative number.
    for (std::string index : {"3", "0", "-1"}) {
        json error = failure({"switch", index});
        EXPECT_NE(error.value("error", "").find("index " + index), std::string::npos) << error;
    }

    EXPECT_EQ(answer({"open", "--new", fixture("second-page.html")}), json({{"ok", true}}));
    answer({"wait"});
    tabs = tabList();
    ASSERT_EQ(tabs.size(), 3u);
    // The first tab was active when this one was opened, so index 3 shows that new tabs go to the
    // end of the row and not beside the active one.
    EXPECT_EQ(tabs[2], json({{"index", 3}, {"title", "Second page"}, {"url", fixture("second-page.html")}, {"active", true}}));

    // Closing the middle tab makes its right neighbour active.
    answer({"switch", "2"});
    EXPECT_EQ(answer({"close"}), json({{"ok", true}}));
    tabs = tabList();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1]["url"], fixture("second-page.html"));
    EXPECT_EQ(tabs[1]["active"], true);
    // Closing the last tab on the right makes its left neighbour active.
    answer({"close"});
    tabs = tabList();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0]["url"], fixture("first-page.html"));
    EXPECT_EQ(tabs[0]["active"], true);
    // Closing the only tab leaves a blank one.
    answer({"close"});
    tabs = tabList();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0]["url"], "about:blank");
    EXPECT_EQ(tabs[0]["active"], true);
}

TEST_F(BrowserApp, GetDescribesTheCurrentPageOrAnAddressWithoutTouchingTheTabs)
{
    openAndWait(fixture("first-page.html"));
    // Kept as raw text, so the comparison below covers order, titles, addresses and the active
    // mark at once.
    std::string tabsBefore = run({"tabs"}).standardOutput;

    // The order of the two passes matters. The first asks for the page by address while another
    // page is open; it then opens that page in the tab, so that the second pass can ask for the
    // current page and must get the same description.
    for (const std::vector<std::string>& arguments : {std::vector<std::string> {"get", fixture("page-summary.html")}, {"get", "current"}}) {
        json page = answer(arguments);
        std::string what = arguments[1];
        EXPECT_EQ(page["url"], fixture("page-summary.html")) << what;
        EXPECT_EQ(page["title"], "Page summary") << what;
        EXPECT_NE(page.value("html", "").find("<h1>Summary</h1>"), std::string::npos) << what;
        EXPECT_NE(page.value("text", "").find("Some text to read."), std::string::npos) << what;
        EXPECT_EQ(page["links"], json::array({{{"text", "Second page"}, {"href", fixture("second-page.html")}}})) << what;
        ASSERT_EQ(page["images"].size(), 1u) << what;
        EXPECT_EQ(page["images"][0]["alt"], "A picture") << what;
        EXPECT_EQ(page["metaTags"], json::array({
                                        {{"name", "charset"}, {"content", "utf-8"}},
                                        {{"name", "description"}, {"content", "A page with one of everything"}},
                                        {{"name", "og:title"}, {"content", "Summary for sharing"}},
                                    })) << what;
        if (what != "current") {
            // The get by address must have left no extra tab, and must not have navigated the
            // active one.
            EXPECT_EQ(run({"tabs"}).standardOutput, tabsBefore);
            openAndWait(fixture("page-summary.html")); // now the same page as the current one
        }
    }
}

TEST_F(BrowserApp, JSAnswersWithTheValueOfTheLastExpression)
{
    openAndWait(fixture("first-page.html"));
    struct Case {
        std::string program;
        json result;
    };
    for (const Case& row : std::vector<Case> {
             {"1+1", 2},
             {"let counted = 20; counted + 1", 21},
             {"let counted = 30; counted", 30}, // console input may declare again
             {"document.title", "First page"},
             {"({list: [1, 'two', null], nested: {yes: true}})", {{"list", {1, "two", nullptr}}, {"nested", {{"yes", true}}}}},
             {"await new Promise(resolve => setTimeout(() => resolve('later'), 10))", "later"},
             {"Promise.resolve(7)", 7},
             {"undefined", nullptr},
             {"'caf\xc3\xa9 \xe2\x86\x92 \"quoted\"'", "caf\xc3\xa9 \xe2\x86\x92 \"quoted\""},
             // A line many times the pipe's atomic size, so it reaches the app in pieces.
             {"'" + std::string(100000, 'a') + "'.length", 100000},
         }) {
        // run is used instead of answer so that a failure names the program, cut to 80 characters
        // to keep the row of 100000 letters out of the test's output.
        ToolRun result = run({"js", row.program});
        EXPECT_EQ(result.status, 0) << row.program.substr(0, 80) << ": " << result.standardError;
        // Comparing the whole object means a program ending in undefined must answer with a result
        // of null, not leave the key out.
        EXPECT_EQ(parsed(result.standardOutput), json({{"ok", true}, {"result", row.result}})) << row.program.substr(0, 80);
    }
}

TEST_F(BrowserApp, JSFailsWithTheErrorMessageOfAThrownOrBrokenProgram)
{
    struct Case {
        std::string program, error;
    };
    for (const Case& row : std::vector<Case> {
             {"throw new Error('boom')", "Error: boom"},
             {"undefinedName + 1", "ReferenceError: undefinedName is not defined"},
             {"Promise.reject(new TypeError('refused later'))", "TypeError: refused later"},
             {"throw 'plain text'", "plain text"},
             {"1 +", "SyntaxError: Unexpected end of input"},
         }) {
        ToolRun result = run({"js", row.program});
        EXPECT_EQ(result.status, 1) << row.program;
        EXPECT_EQ(result.standardOutput, "") << row.program;
        // Compared as text rather than parsed: the error must be one compact line of JSON with a
        // newline at its end, and nothing else may be printed beside it.
        EXPECT_EQ(result.standardError, json({{"error", row.error}}).dump() + "\n") << row.program;
    }
}

TEST_F(BrowserApp, ScreenshotIsAPNGOfTheViewportOrOfTheWholePage)
{
    openAndWait(fixture("tall-page.html"));
    TemporaryDirectory folder;
    // The page measures in CSS pixels and the picture in device pixels, hence the factor: a view
    // 800 wide at a ratio of 2 gives a picture 1600 wide.
    json viewport = jsResult("[innerWidth * devicePixelRatio, innerHeight * devicePixelRatio, document.documentElement.scrollHeight * devicePixelRatio]");

    ToolRun plain = run({"screenshot", "viewport.png"}, folder.path);
    ASSERT_EQ(plain.status, 0) << plain.standardError;
    // The tool was given a bare file name, so the answer shows that it is resolved against the
    // working directory of the tool's caller and reported as a full path.
    EXPECT_EQ(parsed(plain.standardOutput), json({{"ok", true}, {"path", (folder.path / "viewport.png").string()}}));
    EXPECT_EQ(pngSize(readFile(folder.path / "viewport.png")), (PNGSize {viewport[0], viewport[1]}));

    // The whole page, from a view scrolled down; the view is as it was after.
    const std::string view = "[innerWidth * devicePixelRatio, innerHeight * devicePixelRatio, scrollY]";
    json scrolled = jsResult("scrollTo(0, 500); " + view);
    // A page too short to scroll this far would stop earlier, and the check that the scroll
    // position is kept would mean little.
    ASSERT_EQ(scrolled[2], 500);
    ASSERT_EQ(run({"screenshot", "--full-page", "whole.png"}, folder.path).status, 0);
    std::optional<PNGSize> whole = pngSize(readFile(folder.path / "whole.png"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->height, viewport[2].get<uint32_t>());
    // Without this, a page no taller than the view would let an ordinary screenshot pass as one of
    // the whole page.
    EXPECT_GT(whole->height, viewport[1].get<uint32_t>());
    // The view's size is compared along with its scroll position, so a capture that enlarged the
    // view and left it that way would fail here.
    EXPECT_EQ(jsResult(view), scrolled);

    ASSERT_EQ(run({"screenshot", "--shared", "shared.png"}, folder.path).status, 0);
    EXPECT_EQ(pngSize(readFile(folder.path / "shared.png")), (PNGSize {viewport[0], viewport[1]}));
    std::vector<fs::path> shared;
    for (const fs::directory_entry& entry : fs::directory_iterator(app->supportDirectory / "Shared Screenshots"))
        shared.push_back(entry.path());
    // Exactly one file is expected because no other test of the suite takes a shared screenshot;
    // another one that did would break this count.
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(readFile(shared[0]), readFile(folder.path / "shared.png"));
}

TEST_F(BrowserApp, RealClickIsATrustedClickOnlyOnceSettingsAllowIt)
{
    openAndWait(fixture("button-below-the-fold.html"));
    json settings = json::parse(readFile(app->settingsPath()));
    EXPECT_EQ(settings["realClickEnabled"], false);

    json refused = failure({"click", "--real", "#far-button"});
    EXPECT_NE(refused.value("error", "").find("realClickEnabled"), std::string::npos) << refused;
    // The refused click must not fall back to an ordinary one, so the page has recorded no click
    // at all.
    EXPECT_EQ(jsResult("window.clicks"), json::array());

    settings["realClickEnabled"] = true;
    // The app keeps running, so the click below also shows that a changed settings file takes
    // effect without a restart.
    app->writeSettings(settings);
    EXPECT_EQ(answer({"click", "--real", "#far-button"}), json({{"ok", true}}));
    EXPECT_EQ(jsResult("window.clicks"), json::array({true}));
    // With the setting on, the complaint is about the selector and no longer about the setting.
    EXPECT_EQ(failure({"click", "--real", "#missing"}), json({{"error", "no element matches selector: #missing"}}));

    // The app is shared by the suite, so the setting must go back to its default, which this test
    // itself expects at its start.
    settings["realClickEnabled"] = false;
    app->writeSettings(settings);
}

TEST_F(BrowserApp, NotifyShowsTheMessageWithoutDisturbingThePage)
{
    openAndWait(fixture("first-page.html"));
    std::string textBefore = jsResult("document.body.innerText");
    EXPECT_EQ(answer({"notify", "Please solve the captcha"}), json({{"ok", true}}));
    EXPECT_EQ(jsResult("document.querySelector('corvane-notice').shadowRoot.querySelector('[role=alert] span').textContent"), "Please solve the captcha");
    EXPECT_EQ(jsResult("document.body.innerText"), textBefore);
    // querySelectorAll does not look into shadow roots, so whatever buttons the notice has stay
    // out of reach of selectors run on the page.
    EXPECT_EQ(jsResult("document.querySelectorAll('button').length"), 0);
}

TEST_F(BrowserApp, SearchLoadsTheSearchAddressWithTheQueryEncoded)
{
    json settings = json::parse(readFile(app->settingsPath()));
    json original = settings;
    settings["searchAddress"] = fixture("first-page.html") + "?q=%s";
    app->writeSettings(settings);
    EXPECT_EQ(answer({"search", "caf\xc3\xa9 & more"}), json({{"ok", true}}));
    answer({"wait"});
    // The é becomes its two UTF-8 bytes, C3 and A9, and the space becomes %20. The & must become
    // %26, because left as it is it would end the q parameter and lose the rest of the query.
    EXPECT_EQ(jsResult("location.search"), "?q=caf%C3%A9%20%26%20more");
    app->writeSettings(original);
}

TEST_F(BrowserApp, AnswersVerbsTheToolDoesNotSendWithAnError)
{
    struct Case {
        std::string command;
        json answer;
    };
    std::string toolCall = "eyJ0b29sIjoid2FpdF9mb3IiLCJhcmd1bWVudHMiOnsiY29uZGl0aW9uIjoibG9hZCIsInRpbWVvdXQiOjF9fQ=="; // {"tool":"wait_for","arguments":{"condition":"load","timeout":1}}
    for (const Case& row : std::vector<Case> {
             {"frobnicate now", {{"error", "unknown request: frobnicate"}}},
             {"agent " + toolCall, {{"error", "unsupported tool: wait_for"}}},
             {"switch two", {{"error", "switch needs a tab index (1-based), not 'two'"}}},
             {"wait soon", {{"error", "wait needs seconds, not 'soon'"}}},
             {"screenshot --sideways", {{"error", "screenshot takes only --full-page, --clipboard and --shared, not '--sideways'"}}},
         }) {
        // The line goes to the app without corvctl, so these answers come from the app's own
        // checks of verbs and arguments.
        EXPECT_EQ(parsed(app->request(row.command)), row.answer) << row.command;
    }
}

TEST_F(BrowserApp, RefusesResponseFileNamesThatAreNotPlainResponseNames)
{
    fs::path responses = app->supportDirectory / "responses";
    std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    struct Case {
        std::string name;
        fs::path wouldBeWritten;
    };
    // Each name breaks the rule in one way: climbing out of the directory, an absolute path, a
    // valid name with more path behind it, a name without a UUID, and a wrong extension. In the
    // third, the first .. cancels the response name and the second leaves responses, so the file
    // would land in the support directory.
    std::vector<Case> cases = {
        {"../escaped.json", app->supportDirectory / "escaped.json"},
        {(app->home.path / "absolute.json").string(), app->home.path / "absolute.json"},
        {"response_" + uuid + ".json/../../inside.json", app->supportDirectory / "inside.json"},
        {"response_not-a-uuid.json", responses / "response_not-a-uuid.json"},
        {"response_" + uuid + ".txt", responses / ("response_" + uuid + ".txt")},
    };
    for (const Case& row : cases)
        app->writeLine("tabs --response-file " + row.name);
    // The pipe is read in order: once this is answered, the lines above have been handled.
    EXPECT_TRUE(parsed(app->request("tabs")).contains("tabs"));
    for (const Case& row : cases)
        EXPECT_FALSE(fs::exists(row.wouldBeWritten)) << row.name;
    // Missing files alone would also fit lines that never reached the app. The log shows that each
    // one arrived and was refused.
    std::string log = app->log();
    for (const Case& row : cases)
        EXPECT_NE(log.find("refused a request whose response file name is not response_<UUID>.json: '" + row.name + "'"), std::string::npos) << row.name;
}

TEST_F(BrowserApp, ASecondAppForTheSameUserLeavesTheFirstInCharge)
{
    fs::path program = fs::path(CORVCTL_PATH).parent_path() / "Corvane.app/Contents/MacOS/Corvane";
    std::optional<pid_t> first = app->appProcess();
    // The second app gets the same home directory as the first, which is what makes them two apps
    // of one user here. The run has to end by itself for its status to be read.
    ToolRun second = runTool(program.string(), {}, {.home = app->home.path.string()});
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.standardError.find("already running"), std::string::npos) << second.standardError;
    // The same process must still be in charge, and the js command after this shows that it still
    // answers.
    EXPECT_EQ(app->appProcess(), first);
    EXPECT_EQ(jsResult("1+1"), 2);
}

} // namespace
