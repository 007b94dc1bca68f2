// The element model against a real headless Chromium, driven in this process
// through the app's own model (no app, no pipe): element IDs that last while
// the element does, the clear refusals, and holding an element for the
// browser's calls. One browser for the suite; each test loads the fixture anew.
#include "app/cdp/browserprocess.h"
#include "app/cdp/connection.h"
#include "app/model/elements.h"
#include "app/model/evaluation.h"
#include "app/model/navigation.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;
using platform::JSON;

namespace {

// The build has to define this macro as the folder that holds the test pages.
const fs::path fixtures = FIXTURES_DIRECTORY;

// Runs one browser process and connects the app's model to it. The profile folder is declared
// first and so is removed last, after the destructor has stopped the process that writes there.
struct RealBrowser {
    TemporaryDirectory profile;
    BrowserProcess process;
    Browser browser;
    std::unique_ptr<cdp::Connection> connection;

    RealBrowser()
    {
        BrowserOptions options;
        options.executable = findBrowserExecutable();
        options.profileDirectory = (profile.path / "profile").string();
        options.logPath = (profile.path / "browser.log").string();
        // Chromium refuses to run as root with its sandbox on, as happens in many containers.
        options.withoutSandbox = geteuid() == 0;
        process = startBrowser(options);
        // Events from the pipe feed the model, and the connection asks that same model whether a
        // dialog holds a session, so both callbacks need the browser to outlive the connection.
        connection = std::make_unique<cdp::Connection>(process.toBrowser, process.fromBrowser,
            [this](const JSON& event) { handleEvent(browser, event); }, [] {},
            [this](const std::string& sessionId) { return browser.model.sessionHeldByDialog(sessionId); });
        // The transport has to be in place before followBrowser uses the browser; markReady comes
        // last, as in FakeBrowser.
        browser.transport = connection.get();
        followBrowser(browser);
        markReady(browser);
    }

    ~RealBrowser()
    {
        // Waiting on the model ends first. Browser.close may fail or time out without harm,
        // because stopBrowser follows it, and the transport pointer is cleared before the
        // connection it points to is freed.
        browser.changes.stop();
        try {
            connection->call({"Browser.close"}, cdp::after(3));
        } catch (const cdp::Error&) {
        }
        stopBrowser(process, 5);
        browser.transport = nullptr;
        connection.reset();
    }
};

// Shares one browser among the tests and gives each a freshly loaded page. The browser reference
// is bound when a test object is made, which GoogleTest does only after SetUpTestSuite has set the
// pointer.
class ElementModel : public testing::Test {
protected:
    static inline RealBrowser* real = nullptr;
    Browser& browser = real->browser;
    PageRecord page;

    static void SetUpTestSuite() { real = new RealBrowser(); }
    static void TearDownTestSuite()
    {
        delete real;
        real = nullptr;
    }

    void SetUp() override { page = load("element-ids.html"); }

    // Navigates the focused page and reads its record again after the load, since the record taken
    // before describes the earlier document. A failed load is reported but does not stop the test
    // here.
    PageRecord load(const std::string& name)
    {
        PageRecord focused = focusedPage(browser);
        navigate(browser, focused, fileAddress((fixtures / name).string()));
        EXPECT_EQ(waitForLoad(browser, focused.pageId, cdp::after(10)).outcome, LoadOutcome::loaded);
        return pageById(browser, focused.pageId);
    }

    // Throws ToolError when the target is not found, which refusal turns into text. Scrolling is
    // off by default so that a look at an element does not move the page.
    ElementState describe(const ElementTarget& target, bool scroll = false)
    {
        return describeElement(browser, page, target, scroll, cdp::after(10));
    }

    std::string idOf(const std::string& selector) { return describe({"", selector}).element.value("id", ""); }

    std::string snapshot()
    {
        // The script is built from the first free element number, which runPageScript hands to the
        // lambda, so new IDs go on from those already given.
        return runPageScript(browser, page, [](int64_t first) { return snapshotScript(first); }, cdp::after(10)).value("snapshot", "");
    }

    // The error text of describing the target, or "" when it was found.
    std::string refusal(const ElementTarget& target)
    {
        try {
            describe(target);
            return "";
        } catch (const ToolError& error) {
            return error.what();
        }
    }

    void run(const std::string& script) { evaluateValue(browser, page.sessionId, script, cdp::after(10)); }
};

TEST_F(ElementModel, AnElementKeepsItsIDAcrossSnapshotsAndTheNumbersAreKept)
{
    // The snapshot comes first and gives out the IDs; idOf must then find the same one instead of
    // making another.
    std::string first = snapshot();
    std::string id = idOf("#second");
    ASSERT_NE(first.find("[" + id + "]"), std::string::npos) << first;
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(idOf("#second"), id);
    // The page's record knows how far the numbering has come, and the
    // scripts' bookkeeping stays out of the answer.
    EXPECT_GT(pageById(browser, page.pageId).nextElementNumber, std::stoll(id.substr(4)));
    JSON answer = runPageScript(browser, page, [](int64_t first) { return snapshotScript(first); }, cdp::after(10));
    EXPECT_FALSE(answer.contains("nextElementNumber"));
}

TEST_F(ElementModel, FindsByIDFirstThenBySelectorAndDescribes)
{
    std::string second = idOf("#second");
    // The ID and the selector name different elements on purpose: the ID wins.
    ElementState state = describe({second, "#first"});
    EXPECT_EQ(state.element.value("id", ""), second);
    EXPECT_EQ(elementSummary(state), (JSON {{"id", second}, {"role", "button"}, {"name", "Second"}}));
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.inViewport);
    EXPECT_EQ(state.coveredBy, "");
    EXPECT_GT(state.box.width, 0);
    EXPECT_GE(state.box.y, 100);

    ElementState named = describe({"", "#name"});
    EXPECT_EQ(named.element.value("role", ""), "textbox");
    EXPECT_EQ(named.element.value("value", ""), "Ada");
}

TEST_F(ElementModel, SaysWhatCoversAnElementAndScrollsOneIntoView)
{
    // The covering element is named by its tag and class.
    EXPECT_EQ(describe({"", "#covered"}).coveredBy, "div.backdrop");

    // Measured before the scrolling call, since the box is relative to the viewport: scrolling
    // down makes y smaller.
    ElementState far = describe({"", "#far"});
    EXPECT_FALSE(far.inViewport);
    ElementState scrolled = describe({"", "#far"}, true);
    EXPECT_TRUE(scrolled.inViewport);
    EXPECT_LT(scrolled.box.y, far.box.y);
}

TEST_F(ElementModel, RefusesWhatIsNotThereWithAClearError)
{
    // The ID has to be taken while the element is still there, or there would be nothing to
    // refuse.
    std::string removed = idOf("#first");
    run("document.getElementById('first').remove()");
    struct Case {
        ElementTarget target;
        std::string error;
    };
    // The second row shows that a removed element's ID is not quietly replaced by a selector that
    // would match. The errors are looked for as parts of the message, so some rows give only the
    // telling words.
    const std::vector<Case> cases = {
        {{removed, ""}, "element " + removed + " is no longer in the page; take a new snapshot"},
        {{removed, "#second"}, "element " + removed + " is no longer in the page; take a new snapshot"},
        {{"sub-99999", ""}, "element sub-99999 was never given out on this page; take a new snapshot and use an ID from it"},
        {{"button-3", ""}, "is not one that take_snapshot gives out"},
        {{"", "#nothing-here"}, "no element matches selector: #nothing-here"},
        {{"", "button["}, "is not a valid selector"},
        {{"", ""}, "no element given: pass elementId (from take_snapshot) or selector"},
    };
    for (const Case& item : cases) {
        EXPECT_NE(refusal(item.target).find(item.error), std::string::npos)
            << item.target.elementId << " / " << item.target.selector << ": " << refusal(item.target);
    }
}

TEST_F(ElementModel, AnIDOfAReplacedDocumentIsRefusedAndNeverGivenAgain)
{
    std::string old = idOf("#second");
    page = load("element-ids.html");
    // The same fixture is loaded again, so an equal element exists in the new document; the old ID
    // must still not reach it.
    EXPECT_NE(refusal({old, ""}).find("belongs to an earlier document"), std::string::npos) << refusal({old, ""});
    // The new document numbers on from where the old one stopped.
    std::string renewed = idOf("#second");
    // Dropping the four characters of "sub-" compares the IDs as numbers: "sub-12" gives 12, where
    // comparing text would put "sub-9" after it.
    EXPECT_GT(std::stoll(renewed.substr(4)), std::stoll(old.substr(4)));
}

TEST_F(ElementModel, HoldsAnElementForTheBrowsersCalls)
{
    HeldElement held = holdElement(browser, page, {"", "#name"}, cdp::after(10));
    EXPECT_EQ(held.elementId, idOf("#name"));
    // The function runs with the held element as its "this" and its return value comes back as
    // JSON.
    EXPECT_EQ(callOnElement(browser, held, "function () { return this.value + ':' + this.localName; }", cdp::after(10)), "Ada:input");
    // The same element again by its ID; a thrown error comes back as its message.
    HeldElement again = holdElement(browser, page, {held.elementId, ""}, cdp::after(10));
    // This makes sure that an error is thrown at all; the try block below would pass silently if
    // none were, and is there to read the message.
    EXPECT_THROW(callOnElement(browser, again, "function () { throw new TypeError('no'); }", cdp::after(10)), ToolError);
    try {
        callOnElement(browser, again, "function () { throw new TypeError('no'); }", cdp::after(10));
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "TypeError: no");
    }

    run("document.getElementById('name').remove()");
    // Holding looks the element up anew, so an ID held earlier is no help once the element has
    // left the page.
    EXPECT_THROW(holdElement(browser, page, {held.elementId, ""}, cdp::after(10)), ToolError);
}

} // namespace
