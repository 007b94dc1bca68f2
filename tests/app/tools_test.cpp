// The agent tools against the fake browser: the tool table's checks, page
// IDs and windows, loading, the isolated world and the dialog rule. What
// only Chromium can show is in tests/mcp/sdkclient/app_test.mjs.
#include "tests/app/fakebrowser.h"

#include "app/host/dispatcher.h"
#include "app/model/navigation.h"
#include "app/model/tabs.h"
#include "app/tools/agent.h"
#include "app/tools/registry.h"
#include "mcp/toolslist.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <thread>

using platform::JSON;

namespace {

// Keeps the order of the answer, which the tests compare as the order of the pages. An answer
// without pages gives an empty list.
std::vector<std::string> pageIds(const JSON& answer)
{
    std::vector<std::string> ids;
    for (const JSON& page : answer.value("pages", JSON::array()))
        ids.push_back(page.value("pageId", ""));
    return ids;
}

// Gives null when the answer holds an error and no page. Reading a field of null with value()
// throws, so a test that goes on with it fails at that point.
JSON activePage(FakeBrowser& fake)
{
    return fake.call("get_active_page").value("page", JSON());
}

// The targets still on their first document: spares that no page has taken.
std::vector<std::string> spareTargets(FakeBrowser& fake)
{
    std::vector<std::string> spares;
    // A target counts while its address is still empty. The browser's first page, page-1, is at
    // about:blank, so it is not counted.
    for (const auto& [targetId, target] : fake.targets) {
        if (target.url().empty())
            spares.push_back(targetId);
    }
    return spares;
}

} // namespace

TEST(ToolTable, AnswersUnknownToolsAndInvalidArgumentsBeforeAnyHandlerRuns)
{
    FakeBrowser fake;
    struct Case {
        std::string tool;
        JSON arguments;
        std::string error;
    };
    // Each row is refused for a different reason: a name without a row, an extra key, a value
    // outside a list, a number below its limit, a missing key, and arguments that are no object.
    // The navigate_page row has two faults, and both are named in one error, joined by a
    // semicolon.
    for (const Case& row : std::vector<Case> {
             {"frobnicate", JSON::object(), "unsupported tool: frobnicate"},
             {"wait_for", {{"condition", "load"}, {"timeout", 1}}, "unsupported tool: wait_for"}, // in the catalog, not carried out yet
             {"list_pages", {{"verbose", true}}, "invalid arguments for list_pages: $.verbose is not allowed"},
             {"navigate_page", {{"action", "sideways"}, {"url", 5}}, "invalid arguments for navigate_page: $.action must be one of back, forward, reload, stop; $.url has the wrong JSON type"},
             {"move_page", {{"pageId", "page-1"}, {"index", -1}}, "invalid arguments for move_page: $.index is below 0"},
             {"show_page", JSON::object(), "invalid arguments for show_page: $.pageId is required"},
             {"evaluate_script", JSON::array(), "invalid arguments for evaluate_script: $ has the wrong JSON type"},
         }) {
        EXPECT_EQ(fake.call(row.tool, row.arguments), JSON({{"error", row.error}})) << row.tool << " " << row.arguments;
    }
    // The navigate_page row carried a url, so a handler that ran in spite of the refusal could
    // have sent this command.
    EXPECT_TRUE(fake.sentWith("Page.navigate").empty());
}

TEST(ToolTable, DropsTheBridgesSnakeCaseTwins)
{
    struct Case {
        JSON given, cleaned;
    };
    // A snake_case name that stands alone is renamed, so full_page becomes fullPage with its value
    // kept. When both spellings are given, the snake_case one is dropped, even if the values
    // differ: page-3 gives way to page-2.
    for (const Case& row : std::vector<Case> {
             {{{"page_id", "page-2"}, {"pageId", "page-2"}}, {{"pageId", "page-2"}}},
             {{{"page_id", "page-3"}, {"pageId", "page-2"}}, {{"pageId", "page-2"}}}, // the camelCase value wins, as in the bridge
             {{{"full_page", true}}, {{"fullPage", true}}},
             {{{"other_name", 1}}, {{"other_name", 1}}}, // not one of the bridge's names: left for the schema to refuse
         }) {
        EXPECT_EQ(withoutBridgeTwins(row.given), row.cleaned) << row.given;
    }
    // The same through a whole call: both spellings together are taken as one pageId.
    FakeBrowser fake;
    EXPECT_EQ(fake.call("show_page", {{"page_id", "page-1"}, {"pageId", "page-1"}}).value("ok", false), true);
}

TEST(ToolTable, AMalformedAgentRequestIsRefused)
{
    FakeBrowser fake;
    // A request that cannot be decoded still gets JSON text as its answer, not an exception. A
    // request that names a tool but has no arguments is carried out as if they were empty.
    EXPECT_EQ(JSON::parse(answerAgent(fake.app, "not base64!")), JSON({{"error", "malformed agent request: expected Base64 of {\"tool\":…,\"arguments\":…}"}}));
    // {"tool":"list_pages"} without arguments
    EXPECT_EQ(JSON::parse(answerAgent(fake.app, "eyJ0b29sIjoibGlzdF9wYWdlcyJ9")).value("ok", false), true);
}

TEST(ToolTable, AFailureOfAnyKindFailsTheCallAloneAndTheAppGoesOn)
{
    struct Case {
        std::string what;
        // What the fake browser answers to Runtime.evaluate. A responder that throws puts the
        // failure in the middle of the tool call.
        FakeBrowser::Responder evaluate;
    };
    for (const Case& row : std::vector<Case> {
             {"an answer of a shape the app does not expect", [](const cdp::Command&) -> JSON { return {{"result", 5}}; }},
             {"memory running out", [](const cdp::Command&) -> JSON { throw std::bad_alloc(); }},
         }) {
        FakeBrowser fake;
        fake.respondTo("Runtime.evaluate", row.evaluate);
        JSON answer = fake.call("evaluate_script", {{"script", "1"}});
        // Just the beginning is compared, because what follows the colon differs with the failure.
        EXPECT_TRUE(answer.value("error", "").starts_with("the app could not carry out evaluate_script: ")) << row.what << ": " << answer;
        // So does an event of a shape the app does not expect.
        fake.emit("Browser.downloadProgress", {{"guid", "g"}, {"receivedBytes", "many"}, {"state", "inProgress"}});
        // The event before this gave receivedBytes as a string where a number belongs. This call
        // shows that neither that nor the failed script keeps the app from answering.
        EXPECT_EQ(fake.call("list_pages").value("ok", false), true) << row.what;
    }
}

// Calls that act in a page wait their turn in that page's lane; the rest run at once.
TEST(ToolTable, ACallThatActsInAPageWaitsInThatPagesLane)
{
    FakeBrowser fake;
    // Makes page-2 without giving it the focus, so the cases can tell a page that is named from
    // the focused one.
    ASSERT_TRUE(fake.call("new_hidden_page").value("ok", false));
    // Asks for the lane of an encoded request without carrying the request out. An empty name
    // means the call does not wait in a lane.
    auto lane = [&](const JSON& call) { return toolCallLane(fake.app, platform::base64Encode(call.dump())); };
    // The click row names its page with page_id, so the lane must accept the bridge's spelling as
    // the call itself does. If it did not, the call would wait behind page-1 while it acts in
    // page-2.
    const std::pair<JSON, std::string> cases[] = {
        {{{"tool", "take_snapshot"}, {"arguments", {{"pageId", "page-2"}}}}, "page page-2"},
        {{{"tool", "click"}, {"arguments", {{"page_id", "page-2"}, {"elementId", "e1"}}}}, "page page-2"},
        {{{"tool", "evaluate_script"}, {"arguments", {{"script", "1"}}}}, "page page-1"}, // the focused page
        {{{"tool", "list_pages"}}, ""},
        {{{"tool", "close_page"}, {"arguments", {{"pageId", "page-2"}}}}, ""}, // never behind the page's own calls
        {{{"tool", "no_such_tool"}}, ""},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(lane(call), expected) << call;
    // A request that cannot be decoded names no page to wait for, so it has no lane.
    EXPECT_EQ(toolCallLane(fake.app, "not Base64 of a call"), "");
}

// Calls queued on a page whose script never ends count their budget from
// their arrival: each whose budget runs out while it waits answers at once,
// without starting, naming the calls that were ahead of it; the one running
// answers when it ends.
TEST(ToolTable, CallsWaitingInABusyPageAnswerWhenTheirBudgetRunsOutAndNeverStart)
{
    FakeBrowser fake;
    fake.app.budgets.load = 1; // long enough for every call to be queued before the first budget runs out
    // Two signals: running tells the test that the first script has begun, and release lets that
    // script end.
    std::promise<void> running, release;
    // A promise gives out its future once, and a plain future can be read once. The shared one can
    // be waited on again if the responder should run more than once.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> scriptsRun = 0;
    fake.respondTo("Runtime.evaluate", [&](const cdp::Command& command) -> JSON {
        // The agent's scripts run as a console runs them; the first never ends until released.
        if (command.params.value("replMode", false) && ++scriptsRun == 1) {
            running.set_value();
            released.wait();
        }
        return {{"result", {{"type", "number"}, {"value", 7}}}};
    });
    WorkerPool workers(4, 16);
    constexpr int calls = 5;
    std::promise<std::string> answers[calls];
    // Queues a call and returns without its answer; the callback puts the answer into the promise
    // of the same number. A second answer to one call would throw, since a promise can be set
    // once.
    auto queue = [&](int number) {
        JSON call = {{"tool", "evaluate_script"}, {"arguments", {{"pageId", "page-1"}, {"script", "spin()"}}}};
        RequestLine request {"agent", platform::base64Encode(call.dump()), "response"};
        ASSERT_TRUE(queueRequest(workers, fake.app, request, [&answers, number](const std::string& bytes) { answers[number].set_value(bytes); }));
    };
    queue(0);
    // The others are queued after the first script has begun, which fixes their places: call 1 has
    // one call ahead of it and call 4 has four.
    running.get_future().wait();
    for (int number = 1; number < calls; ++number)
        queue(number);
    // These answers are read while the first script is still blocked. If a waiting call needed
    // that script to end, get() would never return.
    for (int number = 1; number < calls; ++number) {
        // The running call counts as ahead too, so call 1 says "1 call was" and call 3 says "3
        // calls were".
        std::string ahead = number == 1 ? "1 call was" : std::to_string(number) + " calls were";
        EXPECT_EQ(JSON::parse(answers[number].get_future().get()),
            (JSON {{"error", "not started: " + ahead + " ahead of it on page page-1, and its 1 second ran out while it waited for them"}}));
    }
    release.set_value();
    EXPECT_EQ(JSON::parse(answers[0].get_future().get()), (JSON {{"ok", true}, {"result", 7}}));
    workers.stop();
    // Releasing the first script must not bring the expired calls to life: one script ran although
    // five were queued.
    EXPECT_EQ(scriptsRun, 1) << "a call whose budget had run out was started";
}

TEST(PageTools, PagesHaveTheirOwnIDsNeverReusedAndAreListedWindowByWindow)
{
    FakeBrowser fake;
    JSON first = activePage(fake);
    // The whole object is compared, so a field that is added or lost fails here. A page that has
    // not crashed has no "crashed" key.
    EXPECT_EQ(first, JSON({{"pageId", "page-1"}, {"windowId", "window-1"}, {"tabId", "T1"}, {"index", 0}, {"url", "about:blank"},
                          {"title", ""}, {"active", true}, {"hidden", false}, {"incognito", false}, {"loading", false}}));

    JSON second = fake.call("new_page", {{"url", "example.com/a"}}).value("page", JSON());
    EXPECT_EQ(second.value("pageId", ""), "page-2");
    EXPECT_EQ(second.value("url", ""), "https://example.com/a");
    EXPECT_EQ(second.value("index", -1), 1);
    EXPECT_EQ(second.value("active", false), true);
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-2");

    EXPECT_EQ(fake.call("close_page", {{"pageId", "page-2"}}), JSON({{"ok", true}, {"pageId", "page-2"}}));
    EXPECT_EQ(fake.call("close_page", {{"pageId", "page-2"}}), JSON({{"error", "there is no page page-2; list_pages names the open pages"}}));
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-1");
    // The closed page-2 leaves a gap: the next page is page-3, so an agent that still holds the
    // old ID gets an error and not another page.
    EXPECT_EQ(fake.call("new_page").value("page", JSON()).value("pageId", ""), "page-3");

    // A page that a page opens (window.open, a link with target=_blank) comes
    // forward beside it.
    fake.openTarget("https://example.com/popup", "T1");
    // The target was opened by T1, which is page-1, while page-3 was active. It gets the next ID
    // and is listed last.
    EXPECT_EQ(pageIds(fake.call("list_pages")), (std::vector<std::string> {"page-1", "page-3", "page-4"}));
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-3"); // its opener was not the active page
}

TEST(PageTools, BackgroundAndHiddenPagesLeaveTheFocusedPageFocusedUntilShown)
{
    FakeBrowser fake;
    JSON background = fake.call("new_page", {{"url", "https://example.com/"}, {"background", true}}).value("page", JSON());
    // The fallback is the opposite of the expected value, here and in the checks below, so a
    // missing field fails as well.
    EXPECT_EQ(background.value("active", true), false);
    JSON hidden = fake.call("new_hidden_page", {{"url", "https://example.org/"}}).value("page", JSON());
    EXPECT_EQ(hidden.value("hidden", false), true);
    EXPECT_EQ(hidden.value("active", true), false);
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-1");
    EXPECT_EQ(pageIds(fake.call("list_pages")), (std::vector<std::string> {"page-1", "page-2", "page-3"}));

    JSON shown = fake.call("show_page", {{"pageId", "page-3"}}).value("page", JSON());
    EXPECT_EQ(shown.value("hidden", true), false);
    EXPECT_EQ(shown.value("active", false), true);
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-3");
    // Showing a hidden page activates the target it already has; the page is not opened again in
    // another one.
    EXPECT_EQ(fake.sentWith("Target.activateTarget").back().params.value("targetId", ""), hidden.value("tabId", ""));

    // Closing the active page gives the turn to its neighbour, never to a hidden page.
    fake.call("new_hidden_page");
    // The pages are now page-1, page-2, page-3 and the hidden page-4. Page-1 is made active first
    // so that closing it forces a choice of the next active page.
    fake.call("show_page", {{"pageId", "page-1"}});
    fake.call("close_page", {{"pageId", "page-1"}});
    EXPECT_EQ(activePage(fake).value("pageId", ""), "page-2");
}

TEST(PageTools, MovePagePutsAPageAtAnIndexOrLast)
{
    FakeBrowser fake;
    fake.call("new_page");
    fake.call("new_page");
    struct Case {
        std::string pageId;
        int index;
        std::vector<std::string> order;
    };
    // The rows share one browser, so each starts from the order the row before it left. From 1, 2,
    // 3 the first gives 3, 1, 2; index 99 then puts page-3 last again; the third moves page-1 to
    // the middle.
    for (const Case& row : std::vector<Case> {
             {"page-3", 0, {"page-3", "page-1", "page-2"}},
             {"page-3", 99, {"page-1", "page-2", "page-3"}},
             {"page-1", 1, {"page-2", "page-1", "page-3"}},
         }) {
        JSON moved = fake.call("move_page", {{"pageId", row.pageId}, {"index", row.index}});
        EXPECT_EQ(pageIds(fake.call("list_pages")), row.order) << row.pageId << " to " << row.index;
        // The answer gives the place the page really took and not the one asked for: 2 for the row
        // that asks for 99.
        EXPECT_EQ(moved["page"]["index"], std::find(row.order.begin(), row.order.end(), row.pageId) - row.order.begin());
    }
}

TEST(PageTools, ClosingTheLastPageOpensTheStartPage)
{
    FakeBrowser fake;
    // This takes the ID page-2, which is why the replacement below is page-3.
    fake.call("new_hidden_page"); // a hidden page is no page for the person
    // The answer names the page that was closed. That another has opened in its place is seen by
    // asking for the active page.
    EXPECT_EQ(fake.call("close_page", {{"pageId", "page-1"}}), JSON({{"ok", true}, {"pageId", "page-1"}}));
    JSON replacement = activePage(fake);
    EXPECT_EQ(replacement.value("pageId", ""), "page-3");
    EXPECT_EQ(replacement.value("url", ""), fake.browser.startAddress);
    EXPECT_EQ(replacement.value("title", ""), "Corvane");
}

TEST(PageTools, AnIncognitoPageHasAContextOfItsOwnThatGoesWithIt)
{
    FakeBrowser fake;
    JSON page = fake.call("new_page", {{"incognito", true}}).value("page", JSON());
    EXPECT_EQ(page.value("incognito", false), true);
    ASSERT_EQ(fake.sentWith("Target.createBrowserContext").size(), 1u);
    // The last target made is the incognito page's, so this is the ID of the context it was put
    // in.
    std::string context = fake.sentWith("Target.createTarget").back().params.value("browserContextId", "");
    EXPECT_FALSE(context.empty());
    // A page it opens shares its context.
    fake.openTarget("https://example.com/", page.value("tabId", ""), context);
    // Index 2 is the page just opened, after page-1 and the incognito page-2. It is known as
    // incognito through the context it shares.
    EXPECT_EQ(fake.call("list_pages")["pages"][2].value("incognito", false), true);

    // This closes the page the context was made for. Disposing of the context now would take
    // page-3 with it, so it must last until the final page in it closes.
    fake.call("close_page", {{"pageId", "page-2"}});
    EXPECT_TRUE(fake.sentWith("Target.disposeBrowserContext").empty()) << "its other page still uses it";
    fake.call("close_page", {{"pageId", "page-3"}});
    ASSERT_EQ(fake.sentWith("Target.disposeBrowserContext").size(), 1u);
    EXPECT_EQ(fake.sentWith("Target.disposeBrowserContext")[0].params, JSON({{"browserContextId", context}}));
}

TEST(PageTools, NavigatePageLoadsAddressesAndMovesThroughHistory)
{
    FakeBrowser fake;
    fake.titles["https://example.com/"] = "Example";
    JSON loaded = fake.call("navigate_page", {{"url", "example.com/"}});
    EXPECT_EQ(loaded["page"]["url"], "https://example.com/");
    EXPECT_EQ(loaded["page"]["title"], "Example");
    EXPECT_EQ(loaded["page"]["loading"], false);
    // Gives the history three entries for the rows below: about:blank, example.com and this file,
    // which is the current one.
    fake.call("navigate_page", {{"url", "file:///tmp/second.html"}});

    struct Case {
        JSON arguments;
        JSON answer; // the page's url, or the error
    };
    // The rows run in order in one page. Two steps back reach about:blank, a third is refused and
    // leaves the page where it is, and forward returns to example.com. The remaining rows are
    // refused before anything loads, and the url of one space counts as empty.
    for (const Case& row : std::vector<Case> {
             {{{"action", "back"}}, "https://example.com/"},
             {{{"action", "back"}}, "about:blank"},
             {{{"action", "back"}}, {{"error", "page page-1 has no earlier page in its history"}}},
             {{{"action", "forward"}}, "https://example.com/"},
             {{{"action", "reload"}}, "https://example.com/"},
             {{{"pageId", "page-9"}, {"action", "reload"}}, {{"error", "there is no page page-9; list_pages names the open pages"}}},
             {JSON::object(), {{"error", "navigate_page needs a url, or an action: back, forward, reload or stop"}}},
             {{{"url", "a.com"}, {"action", "reload"}}, {{"error", "give either url or action, not both"}}},
             {{{"url", " "}}, {{"error", "the url is empty; give an address such as example.com"}}},
         }) {
        JSON answer = fake.call("navigate_page", row.arguments);
        // A string stands for the address the page should show; an object is the whole error
        // answer.
        if (row.answer.is_string())
            EXPECT_EQ(answer["page"]["url"], row.answer) << row.arguments << answer;
        else
            EXPECT_EQ(answer, row.answer) << row.arguments;
    }

    // A page opened with an address has no earlier page, though the app opens it blank first.
    JSON opened = fake.call("new_page", {{"url", "example.com/"}});
    std::string openedId = opened["page"].value("pageId", "");
    EXPECT_EQ(fake.call("navigate_page", {{"pageId", openedId}, {"action", "back"}}),
        (JSON {{"error", "page " + openedId + " has no earlier page in its history"}}));
}

// A crashed page says so in its page object, and every call in it but one
// that loads it anew is answered at once with what to do; a load that ends
// in a crash says so too.
TEST(PageTools, ACrashedPageSaysSoUntilItLoadsAnew)
{
    FakeBrowser fake;
    fake.call("navigate_page", {{"url", "https://example.com/"}});
    // One text for all the cases: the tools that are refused and, at the end, the load that itself
    // crashes.
    std::string crashed = "page page-1 has crashed; navigate it again (navigate_page) or close it (close_page)";
    // The browser's event names a target and not a page, so the target's ID is looked up in the
    // model.
    fake.emit("Target.targetCrashed", {{"targetId", fake.browser.model.page("page-1")->targetId}, {"status", "crashed"}, {"errorCode", 11}});
    EXPECT_EQ(fake.call("list_pages")["pages"][0].value("crashed", false), true);
    // The arguments are valid, so what is refused is the crashed page. The check has to come
    // before a tool sends or waits for anything, because a crashed page would not answer.
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSON>> {
             {"take_snapshot", JSON::object()},
             {"evaluate_script", {{"script", "1"}}},
             {"click", {{"selector", "a"}}}, // not waited for as an element the page has yet to make
             {"upload_file", {{"selector", "input"}, {"paths", {"/etc/hostname"}}}},
             {"take_screenshot", JSON::object()},
         })
        EXPECT_EQ(fake.call(tool, arguments), (JSON {{"error", crashed}})) << tool;

    // Reloading is the way out that the error suggests, so it must get past the check that stops
    // the other tools.
    JSON loaded = fake.call("navigate_page", {{"action", "reload"}});
    EXPECT_EQ(loaded["page"]["url"], "https://example.com/") << loaded;
    // Once the page has loaded the key is gone altogether; it does not stay as false.
    EXPECT_FALSE(loaded["page"].contains("crashed")) << loaded;

    // The crash is reported before the answer to Page.navigate, and that answer looks like a
    // success. The call must still end with the crash and not with a loaded page.
    fake.respondTo("Page.navigate", [&](const cdp::Command&) {
        fake.emit("Target.targetCrashed", {{"targetId", fake.browser.model.page("page-1")->targetId}, {"status", "crashed"}, {"errorCode", 11}});
        return JSON {{"frameId", "T1"}, {"loaderId", "L1"}};
    });
    EXPECT_EQ(fake.call("navigate_page", {{"url", "https://crashing.example/"}}), (JSON {{"error", crashed}}));
}

// Headless, the app keeps a page ready in a window of its own, and a page
// opened with an address starts from it rather than from a target made for
// the call. Agents never see the spare. Every page opened with an address,
// from the spare or not, starts on its first document, which its load
// replaces: it has no earlier page, as a fresh tab has none.
TEST(PageTools, APageOpenedWithAnAddressStartsFromTheSparePageThatAgentsNeverSee)
{
    struct Case {
        std::string tool;
        JSON arguments;
        bool fromSpare;
        std::vector<std::string> made; // the addresses of the targets made, in order
    };
    const std::string spare = firstDocumentAddress;
    // In each list of addresses the first target is the spare made at the start. Where the call
    // takes the spare, the second is its replacement. Otherwise the second is the call's own
    // target, and no replacement is made because the spare is still there. An incognito page
    // cannot use the spare, which is outside its new context.
    for (const Case& row : std::vector<Case> {
             {"new_hidden_page", {{"url", "example.com/"}}, true, {spare, spare}},
             {"new_page", {{"url", "example.com/"}, {"background", true}}, true, {spare, spare}},
             {"create_window", {{"url", "example.com/"}}, true, {spare, spare}},
             {"new_page", JSON::object(), false, {spare, "about:blank"}}, // a blank page
             {"new_page", {{"url", "example.com/"}, {"incognito", true}}, false, {spare, spare + " in C3"}}, // a context of its own
         }) {
        SCOPED_TRACE(row.tool + " " + row.arguments.dump());
        FakeBrowser fake;
        fake.browser.keepsSparePage = true;
        fake.titles["https://example.com/"] = "Example";
        keepSparePageReady(fake.browser);
        // Checked with ASSERT because the next line reads the first element, which an empty list
        // does not have.
        ASSERT_EQ(spareTargets(fake).size(), 1u);
        std::string spareTarget = spareTargets(fake)[0];
        EXPECT_EQ(pageIds(fake.call("list_pages")), (std::vector<std::string> {"page-1"})) << "the spare is no page";

        JSON page = fake.call(row.tool, row.arguments).value("page", JSON());
        EXPECT_EQ(page.value("pageId", ""), "page-2");
        // Compares two truth values: the page sits in the spare's target exactly when the row says
        // it came from the spare.
        EXPECT_EQ(page.value("tabId", "") == spareTarget, row.fromSpare);
        if (row.arguments.contains("url")) {
            EXPECT_EQ(page.value("url", ""), "https://example.com/");
            EXPECT_EQ(page.value("title", ""), "Example");
            EXPECT_EQ(page.value("loading", true), false);
            // Going back is refused because the load replaced the first document. Had it been
            // added to the history, this would lead to an empty page.
            EXPECT_EQ(fake.call("navigate_page", {{"pageId", "page-2"}, {"action", "back"}}),
                (JSON {{"error", "page page-2 has no earlier page in its history"}}));
        }
        // A spare taken is replaced once the page has loaded, out of sight too.
        EXPECT_EQ(pageIds(fake.call("list_pages")), (std::vector<std::string> {"page-1", "page-2"}));
        std::vector<std::string> made;
        for (const cdp::Command& command : fake.sentWith("Target.createTarget")) {
            std::string context = command.params.value("browserContextId", "");
            // The context is written after the address, so a target made in a context of its own
            // cannot pass for an ordinary one with the same address.
            made.push_back(command.params.value("url", "") + (context.empty() ? "" : " in " + context));
        }
        EXPECT_EQ(made, row.made);
    }
}

// One spare is kept: a second one the browser makes is closed. Once the
// spare has gone, a page opened with an address waits for the next, asked for
// then.
TEST(PageTools, TheAppKeepsOneSparePageAndAsksForAnotherWhenNoneIsReady)
{
    FakeBrowser fake;
    fake.browser.keepsSparePage = true;
    keepSparePageReady(fake.browser);
    ASSERT_EQ(spareTargets(fake).size(), 1u);
    std::string spare = spareTargets(fake)[0];
    // Sent to the browser directly and not through a tool, so the app learns of a second spare it
    // did not ask for.
    fake.post({"Target.createTarget", {{"url", firstDocumentAddress}, {"background", true}, {"newWindow", true}}});
    EXPECT_EQ(spareTargets(fake), (std::vector<std::string> {spare})) << "the second one is closed";

    // The browser closes it.
    fake.targets.erase(spare);
    fake.emit("Target.targetDestroyed", {{"targetId", spare}});
    // No spare is left here, so the call has to ask for one and wait. It takes that one, and a
    // further one is ready by the time the last check looks.
    JSON page = fake.call("new_hidden_page", {{"url", "https://example.com/"}}).value("page", JSON());
    EXPECT_EQ(page.value("url", ""), "https://example.com/");
    EXPECT_NE(page.value("tabId", ""), spare);
    EXPECT_EQ(pageIds(fake.call("list_pages")), (std::vector<std::string> {"page-1", "page-2"}));
    EXPECT_EQ(spareTargets(fake).size(), 1u) << "the next is ready";
}

TEST(PageTools, APageStillLoadingAtTheBudgetIsAnsweredAsLoading)
{
    FakeBrowser fake;
    // Fifty milliseconds, so the call gives up waiting soon: the load below never ends.
    fake.app.budgets.load = 0.05;
    // Reports that loading has started and never that it has stopped. Running out of time is then
    // no error: the answer is ok, with the page marked as loading.
    fake.respondTo("Page.navigate", [&](const cdp::Command& command) {
        fake.emit("Page.frameStartedLoading", {{"frameId", "T1"}}, command.sessionId);
        return JSON({{"frameId", "T1"}, {"loaderId", "L1"}});
    });
    JSON answer = fake.call("navigate_page", {{"url", "https://slow.example/"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer;
    EXPECT_EQ(answer["page"]["loading"], true);

    // Here the answer to the command itself carries an error text. That is a failed load, which is
    // told as an error with the address and the browser's own words.
    fake.respondTo("Page.navigate", [](const cdp::Command&) { return JSON({{"errorText", "net::ERR_NAME_NOT_RESOLVED"}}); });
    EXPECT_EQ(fake.call("navigate_page", {{"url", "https://nowhere.invalid/"}}),
        JSON({{"error", "could not open https://nowhere.invalid/: net::ERR_NAME_NOT_RESOLVED"}}));
}

TEST(PageTools, AWaitWakesOnTheLoadEvent)
{
    FakeBrowser fake;
    // The page has to be loading before the wait begins, or the wait could end at once without
    // needing the event.
    fake.emit("Page.frameStartedLoading", {{"frameId", "T1"}}, "S1");
    LoadResult result;
    // The deadline is far away, so a wait that missed the event would hold the test for a minute
    // and not end as loaded. The outcome is the same whether the event comes before or after the
    // thread starts to wait.
    std::thread waiting([&] { result = waitForLoad(fake.browser, "page-1", cdp::after(60)); });
    fake.emit("Page.frameStoppedLoading", {{"frameId", "T1"}}, "S1");
    // The thread writes the result, so it must not be read before the join.
    waiting.join();
    EXPECT_EQ(result.outcome, LoadOutcome::loaded);
    EXPECT_EQ(result.url, "about:blank");
}

TEST(EvaluateScript, RunsInTheAgentsIsolatedWorldOfTheCurrentDocument)
{
    FakeBrowser fake;
    fake.respondTo("Runtime.evaluate", [](const cdp::Command&) { return JSON({{"result", {{"type", "number"}, {"value", 2}}}}); });
    EXPECT_EQ(fake.call("evaluate_script", {{"script", "1 + 1"}}), JSON({{"ok", true}, {"result", 2}}));
    // A second script in the same document, which must use the world made for the first.
    fake.call("evaluate_script", {{"script", "2"}});
    // The app makes its own world in a loaded page too; the agent's is apart.
    auto agentWorlds = [&] {
        std::vector<cdp::Command> made = fake.sentWith("Page.createIsolatedWorld");
        std::erase_if(made, [](const cdp::Command& command) { return command.params.value("worldName", "") != "corvane-agent"; });
        return made;
    };
    ASSERT_EQ(agentWorlds().size(), 1u) << "one world per document";
    // The parameters are compared whole, so an option added to the agent's world would fail here.
    EXPECT_EQ(agentWorlds()[0].params, JSON({{"frameId", "T1"}, {"worldName", "corvane-agent"}}));
    // The agent's scripts run as a console runs them.
    auto lastAgentEvaluation = [&] {
        std::vector<cdp::Command> evaluations = fake.sentWith("Runtime.evaluate");
        // Evaluations without replMode are the app's own and would hide which context the agent's
        // script ran in.
        std::erase_if(evaluations, [](const cdp::Command& command) { return !command.params.value("replMode", false); });
        return evaluations.empty() ? JSON::object() : evaluations.back().params;
    };
    int context = lastAgentEvaluation().value("contextId", 0);
    // Zero is the fallback for a missing contextId, so this checks that the script was sent to a
    // particular context.
    EXPECT_NE(context, 0);

    // The document changes without a tool call. A context belongs to one document, so a remembered
    // one must be given up here, or the next script would be sent to a world that no longer
    // exists.
    fake.load("T1", "https://example.com/");
    fake.call("evaluate_script", {{"script", "3"}});
    EXPECT_EQ(agentWorlds().size(), 2u) << "a new document has a new world";
    EXPECT_NE(lastAgentEvaluation().value("contextId", 0), context);
}

TEST(EvaluateScript, AnswersValuesThrownErrorsAndScriptsThatNeverEnd)
{
    struct Case {
        JSON evaluated; // the browser's answer to Runtime.evaluate
        JSON answer;
    };
    // JSON has no undefined, NaN or bigint: the first becomes null, and the other two become the
    // browser's text for them, such as "10n". For a thrown error the exception counts and not the
    // result beside it, and the first line of its description is kept without the stack.
    for (const Case& row : std::vector<Case> {
             {{{"result", {{"type", "string"}, {"value", "text"}}}}, {{"ok", true}, {"result", "text"}}},
             {{{"result", {{"type", "undefined"}}}}, {{"ok", true}, {"result", nullptr}}},
             {{{"result", {{"type", "number"}, {"unserializableValue", "NaN"}, {"description", "NaN"}}}}, {{"ok", true}, {"result", "NaN"}}},
             {{{"result", {{"type", "bigint"}, {"unserializableValue", "10n"}}}}, {{"ok", true}, {"result", "10n"}}},
             {{{"result", {{"type", "object"}}}, {"exceptionDetails", {{"exception", {{"type", "object"}, {"subtype", "error"}, {"description", "Error: boom\n    at <anonymous>:1:7"}}}}}},
                 {{"error", "Error: boom"}}},
         }) {
        FakeBrowser fake;
        fake.respondTo("Runtime.evaluate", [&](const cdp::Command&) { return row.evaluated; });
        EXPECT_EQ(fake.call("evaluate_script", {{"script", "x"}}), row.answer) << row.evaluated;
    }
    FakeBrowser fake;
    // A command that runs out of time is told as a script that did not finish, in place of the
    // error's own words about Runtime.evaluate.
    fake.respondTo("Runtime.evaluate", [](const cdp::Command& command) -> JSON {
        throw cdp::Error(cdp::Failure::timedOut, "the browser did not answer Runtime.evaluate in time", command.sessionId);
    });
    EXPECT_EQ(fake.call("evaluate_script", {{"script", "await new Promise(() => {})"}}),
        JSON({{"error", "the script did not finish within 1 seconds; a promise that never settles, or a loop, keeps it running"}}));
}

TEST(Dialogs, ACallThatOpensADialogAnswersItAndCallsInThatPageAnswerItUntilSettled)
{
    FakeBrowser fake;
    // The dialog opens while the script is being evaluated, so the call that caused it must answer
    // with the dialog and not with the script's result.
    fake.respondTo("Runtime.evaluate", [&](const cdp::Command&) {
        fake.openDialog("T1", "prompt", "Your name?", "Ann");
        return JSON({{"result", {{"type", "undefined"}}}});
    });
    JSON dialog = {{"type", "prompt"}, {"message", "Your name?"}, {"defaultPrompt", "Ann"}};
    EXPECT_EQ(fake.call("evaluate_script", {{"script", "prompt('Your name?', 'Ann')"}}), JSON({{"ok", true}, {"pageId", "page-1"}, {"dialog", dialog}}));

    JSON held = {{"error", "page page-1 has a prompt dialog open; settle it with handle_dialog (accept or dismiss) first"}, {"dialog", dialog}};
    // Counted before the two refused calls, because the app may evaluate scripts of its own as
    // well.
    size_t evaluationsBefore = fake.sentWith("Runtime.evaluate").size();
    EXPECT_EQ(fake.call("evaluate_script", {{"script", "1"}}), held);
    EXPECT_EQ(fake.call("navigate_page", {{"pageId", "page-1"}, {"url", "https://example.com/"}}), held);
    EXPECT_EQ(fake.sentWith("Runtime.evaluate").size(), evaluationsBefore) << "nothing reaches the held page";
    EXPECT_EQ(fake.call("list_pages").value("ok", false), true) << "what only reads the model still answers";

    // The text is passed on to the browser even when the dialog is dismissed, and the answer
    // repeats the dialog that was settled.
    EXPECT_EQ(fake.call("handle_dialog", {{"accept", false}, {"promptText", "Bo"}}), JSON({{"ok", true}, {"dialog", dialog}, {"accepted", false}}));
    EXPECT_EQ(fake.sentWith("Page.handleJavaScriptDialog").back().params, JSON({{"accept", false}, {"promptText", "Bo"}}));
    EXPECT_EQ(fake.call("handle_dialog"), JSON({{"error", "page page-1 has no dialog open"}}));
    // The earlier responder would open the prompt again, so it is replaced before checking that
    // scripts run once more.
    fake.respondTo("Runtime.evaluate", [](const cdp::Command&) { return JSON({{"result", {{"type", "number"}, {"value", 1}}}}); });
    EXPECT_EQ(fake.call("evaluate_script", {{"script", "1"}}), JSON({{"ok", true}, {"result", 1}}));
}

// A page that opens the next alert as soon as one is settled: the browser's
// events for both come before its answer to the settling.
TEST(Dialogs, TheNextDialogStaysWhenItOpensBeforeTheAnswerForTheLastOne)
{
    FakeBrowser fake;
    fake.respondTo("Runtime.evaluate", [&](const cdp::Command&) {
        fake.openDialog("T1", "alert", "One");
        return JSON({{"result", {{"type", "undefined"}}}});
    });
    fake.call("evaluate_script", {{"script", "alert('One')"}});
    int next = 1;
    // Plays the order described above: closed, opened, then the answer. If the app forgot its
    // dialog on the answer and not on the closed event, it would lose the new one.
    fake.respondTo("Page.handleJavaScriptDialog", [&](const cdp::Command& command) {
        fake.emit("Page.javascriptDialogClosed", {{"result", true}, {"userInput", ""}}, command.sessionId);
        fake.openDialog("T1", "alert", "Again " + std::to_string(++next));
        return JSON::object();
    });
    // The counter starts at 1 and goes up before it is used, so the first settling opens "Again
    // 2", which is where the rounds begin.
    for (int round = 2; round <= 4; ++round) {
        JSON settled = fake.call("handle_dialog");
        EXPECT_EQ(settled.value("ok", false), true) << settled;
        JSON dialog = {{"type", "alert"}, {"message", "Again " + std::to_string(round)}, {"defaultPrompt", ""}};
        // The evaluate responder from the start of the test is still in place and would open
        // "One". Getting the newer dialog shows that the script was not run.
        EXPECT_EQ(fake.call("evaluate_script", {{"script", "1"}}),
            JSON({{"error", "page page-1 has an alert dialog open; settle it with handle_dialog (accept or dismiss) first"}, {"dialog", dialog}}))
            << "the dialog that opened before the answer is kept, and calls answer it";
    }
}

TEST(Dialogs, ALoadThatOpensADialogAnswersThePageWithTheDialog)
{
    FakeBrowser fake;
    // The load starts, opens an alert and never reports that it has stopped. The wait has to end
    // on the dialog, since a page held by an alert cannot finish loading.
    fake.respondTo("Page.navigate", [&](const cdp::Command& command) {
        fake.emit("Page.frameStartedLoading", {{"frameId", "T1"}}, command.sessionId);
        fake.openDialog("T1", "alert", "Welcome");
        return JSON({{"frameId", "T1"}, {"loaderId", "L1"}});
    });
    JSON answer = fake.call("navigate_page", {{"url", "https://example.com/"}});
    EXPECT_EQ(answer.value("ok", false), true) << answer;
    EXPECT_EQ(answer["page"]["loading"], true);
    EXPECT_EQ(answer["dialog"], JSON({{"type", "alert"}, {"message", "Welcome"}, {"defaultPrompt", ""}}));
}

TEST(Dialogs, DialogsInAPageWhereATerminalCommandRunsAreAcceptedAtOnce)
{
    FakeBrowser fake;
    {
        // Dialogs are accepted for as long as this object lives, so the inner block is what ends
        // it before the second dialog opens.
        Model::AutoAccept accepting = fake.browser.model.autoAcceptingDialogs("page-1");
        fake.openDialog("T1", "confirm", "Sure?");
    }
    EXPECT_FALSE(fake.browser.model.dialogIn("page-1"));
    // One command for one dialog, sent without a handle_dialog call.
    ASSERT_EQ(fake.sentWith("Page.handleJavaScriptDialog").size(), 1u);
    EXPECT_EQ(fake.sentWith("Page.handleJavaScriptDialog")[0].params, JSON({{"accept", true}}));
    fake.openDialog("T1", "confirm", "Sure?");
    EXPECT_TRUE(fake.browser.model.dialogIn("page-1")) << "with no terminal command running, it waits for handle_dialog";
}

TEST(Dialogs, APageThatAsksBeforeItUnloadsAnswersClosePageWithTheDialog)
{
    FakeBrowser fake;
    fake.call("new_page");
    // The browser answers that closing succeeded although the page is still there asking. The app
    // must not take that answer as proof that the page has gone.
    fake.respondTo("Target.closeTarget", [&](const cdp::Command& command) {
        fake.openDialog(command.params.value("targetId", ""), "beforeunload", "");
        return JSON({{"success", true}});
    });
    EXPECT_EQ(fake.call("close_page", {{"pageId", "page-2"}}),
        JSON({{"ok", true}, {"pageId", "page-2"}, {"dialog", {{"type", "beforeunload"}, {"message", ""}, {"defaultPrompt", ""}}}}));
    // The page can still be reached by its ID. Without an accept argument the dialog is dismissed,
    // and the fallback of true makes a missing field fail.
    EXPECT_EQ(fake.call("handle_dialog", {{"pageId", "page-2"}}).value("accepted", false), true);
}

// Every tool that corvctl mcp lists has a row in the app's table, in the
// same order, and the table has no other: a tool renamed on one side only
// would be listed and answer "unsupported tool", or never be reached.
TEST(ToolTable, HoldsARowForEveryToolTheServerListsAndNoOther)
{
    std::vector<std::string> listed;
    // A list that cannot be read becomes an empty one, which the count below then catches.
    for (const JSON& tool : platform::readJSON(builtInMCPToolsText).value_or(JSON::array()))
        listed.push_back(tool.value("name", ""));
    // The number is written out so that an empty list on both sides cannot pass as equal. It has
    // to be changed when a tool is added or removed.
    ASSERT_EQ(listed.size(), 53u);
    std::vector<std::string> rows;
    for (const ToolRow& row : toolRows())
        rows.emplace_back(row.name);
    // Compares names and order together, so two rows that have changed places fail as well as a
    // missing one.
    EXPECT_EQ(rows, listed);
}
