// The model under interleavings: the browser's events arrive between and
// during the app's own calls, as they do from the reader thread while agents'
// requests run. The fake browser holds its events and the test delivers them
// at the moment it picks; after each, the fake checks the model's rules.
#include "tests/app/fakebrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <tuple>

using platform::JSON;

namespace {

cdp::TargetInfo pageTarget(const std::string& targetId)
{
    cdp::TargetInfo target;
    target.targetId = targetId;
    target.type = "page";
    target.url = "about:blank";
    return target;
}

std::string targetOf(FakeBrowser& fake, const std::string& pageId)
{
    return fake.browser.model.page(pageId).value().targetId;
}

void expectRulesHold(FakeBrowser& fake)
{
    EXPECT_EQ(fake.browser.model.ruleBreaks(), std::vector<RuleBreak> {});
}

} // namespace

TEST(Model, APageTakenOutOfAWindowLeavesItAnActivePageWhereverItGoes)
{
    Changes changes;
    Model model(changes);
    std::string first = model.createWindow(false);
    std::string second = model.createWindow(false);
    for (const char* targetId : {"T1", "T2", "T3"})
        model.pageAppeared(pageTarget(targetId));
    EXPECT_EQ(model.window(first)->pageIds, (std::vector<std::string> {"page-1", "page-2", "page-3"}));
    EXPECT_EQ(model.window(first)->activePageId, "page-1");

    // The app opened page-1 for the second window: the first picks its right neighbour.
    model.placeOpenedPage("page-1", second, false, true);
    EXPECT_EQ(model.window(first)->activePageId, "page-2");
    EXPECT_EQ(model.window(second)->activePageId, "page-1");

    // A grouped page that moves to another window leaves its group; the last window stays.
    model.createGroup(first, {"page-2", "page-3", "page-1"}, "", std::nullopt);
    EXPECT_EQ(model.groups().at(0).pageIds, (std::vector<std::string> {"page-2", "page-3"}));
    model.movePageToWindow("page-3", second);
    EXPECT_EQ(model.groups().at(0).pageIds, std::vector<std::string> {"page-2"});
    model.movePageToWindow("page-2", second);
    EXPECT_TRUE(model.groups().empty());
    EXPECT_FALSE(model.window(first));
    EXPECT_FALSE(model.removeEmptyWindow(second));

    // A dialog belongs to an open page only.
    model.dialogOpened("page-9", {"alert", "hi", ""});
    EXPECT_FALSE(model.dialogIn("page-9"));
    EXPECT_EQ(model.ruleBreaks(), std::vector<RuleBreak> {});
}

// A window keeps an active page as long as it has pages, hidden ones
// included, and every page that goes into a hidden window is hidden with it.
TEST(Model, AWindowWithPagesKeepsAnActivePageAndAHiddenWindowHiddenPages)
{
    Changes changes;
    Model model(changes);
    std::string first = model.createWindow(false);
    std::string second = model.createWindow(false);
    for (const char* targetId : {"T1", "T2", "T3"})
        model.pageAppeared(pageTarget(targetId));
    model.placeOpenedPage("page-2", first, true, false);
    model.placeOpenedPage("page-3", second, false, true);
    ASSERT_EQ(model.window(first)->pageIds, (std::vector<std::string> {"page-1", "page-2"}));

    // The window's one shown page closes: the hidden one left is its active page.
    model.pageClosed("T1");
    EXPECT_EQ(model.window(first)->activePageId, "page-2");
    // A hidden page moved into a window left with no page is its active page too.
    model.movePageToWindow("page-3", first);
    EXPECT_FALSE(model.window(second));
    std::string emptied = model.createWindow(false);
    model.movePageToWindow("page-2", emptied);
    EXPECT_EQ(model.window(emptied)->activePageId, "page-2");
    EXPECT_EQ(model.window(first)->activePageId, "page-3");

    // A hidden window's pages are hidden, whichever way they came; when it
    // comes out, they come out with it.
    std::string hidden = model.createWindow(true);
    model.placeOpenedPage("page-3", hidden, false, false);
    EXPECT_TRUE(model.page("page-3")->hidden);
    EXPECT_EQ(model.window(hidden)->activePageId, "page-3");
    model.showWindow(hidden);
    EXPECT_FALSE(model.window(hidden)->hidden);
    EXPECT_FALSE(model.page("page-3")->hidden);
    EXPECT_EQ(model.ruleBreaks(), std::vector<RuleBreak> {});
}

// Each rule catches the model's contents broken on purpose where only that
// rule looks: contents that keep every rule, broken in one place per row.
TEST(ModelRules, EachRuleCatchesTheContentsBrokenWhereOnlyItLooks)
{
    Changes changes;
    Model model(changes);
    std::string shown = model.createWindow(false);
    for (const char* targetId : {"T1", "T2", "T3"})
        model.pageAppeared(pageTarget(targetId));
    model.pageAttached("T1", "S1");
    model.placeOpenedPage("page-2", shown, true, false); // hidden, in the shown window
    std::string hidden = model.createWindow(true);
    model.placeOpenedPage("page-3", hidden, true, true);
    model.createGroup(shown, {"page-1"}, "", std::nullopt);
    model.dialogOpened("page-1", {"alert", "hi", ""});
    const ModelContents intact = model.contents();
    ASSERT_EQ(ruleBreaksIn(intact), std::vector<RuleBreak> {});

    auto page = [](ModelContents& contents, const std::string& pageId) -> PageRecord& {
        return *std::find_if(contents.pages.begin(), contents.pages.end(), [&](const PageRecord& record) { return record.pageId == pageId; });
    };
    struct Case {
        std::string rule;
        std::function<void(ModelContents&)> breakIt;
    };
    for (const Case& row : std::vector<Case> {
             {"the pages' indexes agree with the pages", [](ModelContents& contents) { contents.pageBySession["S9"] = "page-1"; }},
             {"a window holds open pages", [](ModelContents& contents) { contents.windows[0].pageIds.push_back("page-9"); }},
             {"a page is in one window", [](ModelContents& contents) { contents.windows[1].pageIds.push_back("page-2"); }},
             {"a window's active page is one of its pages", [](ModelContents& contents) { contents.windows[0].activePageId = "page-3"; }},
             {"a window with pages has an active page", [](ModelContents& contents) { contents.windows[0].activePageId.clear(); }},
             {"every page is in a window", [](ModelContents& contents) { std::erase(contents.windows[0].pageIds, "page-2"); }},
             {"every page of a hidden window is hidden", [&](ModelContents& contents) { page(contents, "page-3").hidden = false; }},
             {"a page whose window is off the screen is hidden", [&](ModelContents& contents) { page(contents, "page-1").withdrawnWindow = 42; }},
             {"the focused window is open", [](ModelContents& contents) { contents.focusedWindowId = "window-9"; }},
             {"a group has pages", [](ModelContents& contents) { contents.groups.push_back({"group-9", "window-1", "", "#5F6368", {}}); }},
             {"a group's pages are in its window", [](ModelContents& contents) { contents.groups[0].windowId = "window-2"; }},
             {"a page is in one group", [](ModelContents& contents) { contents.groups.push_back({"group-9", "window-1", "", "#5F6368", {"page-1"}}); }},
             {"a dialog belongs to an open page", [](ModelContents& contents) { contents.pagesWithDialogs.push_back("page-9"); }},
         }) {
        ModelContents contents = intact;
        row.breakIt(contents);
        std::vector<RuleBreak> breaks = ruleBreaksIn(contents);
        ASSERT_EQ(breaks.size(), 1u) << row.rule << ": " << testing::PrintToString(breaks);
        EXPECT_EQ(breaks[0].rule, row.rule);
    }
}

// The browser's word on a page's title that comes late, empty, does not undo
// the title the loaded document gave; a new address takes its own title.
TEST(Model, ALateEmptyTitleLeavesTheLoadedOneInPlace)
{
    Changes changes;
    Model model(changes);
    model.createWindow(false);
    model.pageAppeared(pageTarget("T1"));
    const std::tuple<std::string, std::string, std::string> steps[] = {
        {"http://127.0.0.1/a", "First", "First"},
        {"http://127.0.0.1/a", "", "First"},
        {"http://127.0.0.1/b", "", ""},
        {"http://127.0.0.1/b", "Second", "Second"},
    };
    for (const auto& [url, title, kept] : steps) {
        model.pageDescribed("T1", url, title);
        EXPECT_EQ(model.page("page-1")->title, kept) << url << " " << title;
    }
}

// The page that create_hidden_window opens first appears in the focused
// window, as every new page does, and only then goes to the hidden window.
// Meanwhile the focused window's active page closes and the new page, still
// there, is picked as its neighbour: when it leaves, the focused window must
// pick again rather than be left with no active page.
TEST(ModelInterleavings, APageOpenedForAHiddenWindowLeavesTheFocusedWindowWithAnActivePage)
{
    FakeBrowser fake;
    ASSERT_TRUE(fake.call("new_page").value("ok", false));
    ASSERT_EQ(fake.browser.model.window("window-1")->activePageId, "page-2");

    fake.holdEvents();
    std::future<JSON> made = std::async(std::launch::async, [&] { return fake.call("create_hidden_window"); });
    fake.waitUntilSent("Target.createTarget");
    ASSERT_EQ(fake.heldEvents(), (std::vector<std::string> {"Target.targetCreated", "Target.attachedToTarget"}));
    fake.deliver(1);
    EXPECT_EQ(fake.browser.model.placement("page-3")->windowId, "window-1");

    fake.emitNow("Target.targetDestroyed", {{"targetId", targetOf(fake, "page-2")}});
    EXPECT_EQ(fake.browser.model.window("window-1")->activePageId, "page-3");

    fake.stopHolding();
    JSON answer = made.get();
    ASSERT_TRUE(answer.value("ok", false)) << answer;
    EXPECT_EQ(answer["page"].value("windowId", ""), "window-2");
    EXPECT_EQ(answer["page"].value("hidden", false), true);
    EXPECT_EQ(fake.browser.model.window("window-1")->pageIds, std::vector<std::string> {"page-1"});
    EXPECT_EQ(fake.browser.model.window("window-1")->activePageId, "page-1");
    expectRulesHold(fake);
}

// Grouping the last shown page into a hidden window first opens a start page
// in its place; while that page opens, the hidden window's only page closes
// and the window goes. The page must stay where it was, in no group, and the
// agent must hear that the window went rather than get an empty group.
TEST(ModelInterleavings, GroupingIntoAWindowThatClosesMeanwhileFailsAndMovesNothing)
{
    FakeBrowser fake;
    ASSERT_TRUE(fake.call("create_hidden_window").value("ok", false));
    fake.holdEvents();
    std::future<JSON> grouped = std::async(std::launch::async, [&] {
        return fake.call("group_tabs", {{"pageIds", {"page-1"}}, {"windowId", "window-2"}});
    });
    fake.waitUntilSent("Target.createTarget");
    fake.emitNow("Target.targetDestroyed", {{"targetId", targetOf(fake, "page-2")}});
    ASSERT_FALSE(fake.browser.model.window("window-2"));
    fake.stopHolding();
    JSON answer = grouped.get();
    EXPECT_EQ(answer.value("error", ""), "there is no window window-2; list_windows names the open windows") << answer;
    EXPECT_EQ(fake.browser.model.placement("page-1")->windowId, "window-1");
    EXPECT_FALSE(fake.browser.model.groupOf("page-1"));
    EXPECT_TRUE(fake.browser.model.groups().empty());
    expectRulesHold(fake);
}

// Agents list pages while pages open and close under them: every answer is
// one moment of the model, each window's pages at indexes 0, 1, 2, … with
// exactly one active page.
TEST(ModelInterleavings, ListedPagesAreOneMomentOfTheModelWhilePagesComeAndGo)
{
    FakeBrowser fake;
    std::atomic<bool> done {false};
    std::future<int> lister = std::async(std::launch::async, [&] {
        int lists = 0;
        while (!done || lists == 0) {
            JSON answer = fake.call("list_pages");
            std::map<std::string, std::pair<size_t, int>> windows; // pages seen, active ones
            for (const JSON& page : answer.value("pages", JSON::array())) {
                auto& [seen, active] = windows[page.value("windowId", "")];
                EXPECT_EQ(page.value("index", SIZE_MAX), seen++) << answer;
                active += page.value("active", false) ? 1 : 0;
            }
            for (const auto& [windowId, counts] : windows)
                EXPECT_EQ(counts.second, 1) << windowId << " in " << answer;
            ++lists;
        }
        return lists;
    });
    for (int round = 0; round < 200; ++round) {
        std::string opened = fake.openTarget("about:blank");
        if (round % 2)
            fake.emit("Target.targetDestroyed", {{"targetId", opened}});
    }
    done = true;
    EXPECT_GT(lister.get(), 0);
    expectRulesHold(fake);
}

// The last two shown pages close at once. Each asks whether another page
// stays shown, and each sees the other: unless one sees the other already on
// its way out, the person is left with no page. The browser lets page-1 go
// only once page-2's closing is over.
TEST(ModelInterleavings, TheLastTwoShownPagesClosedAtOnceLeaveAPageShown)
{
    FakeBrowser fake;
    ASSERT_TRUE(fake.call("new_page").value("ok", false)); // page-2
    std::string first = targetOf(fake, "page-1");
    fake.respondTo("Target.closeTarget", [&fake, first](const cdp::Command& command) {
        std::string targetId = command.params.value("targetId", "");
        if (targetId != first) {
            fake.targets.erase(targetId);
            fake.emit("Target.targetDestroyed", {{"targetId", targetId}});
        }
        return JSON {{"success", true}};
    });
    std::future<JSON> closingFirst = std::async(std::launch::async, [&] { return fake.call("close_page", {{"pageId", "page-1"}}); });
    fake.waitUntilSent("Target.closeTarget");
    EXPECT_EQ(fake.call("close_page", {{"pageId", "page-2"}}), JSON({{"ok", true}, {"pageId", "page-2"}}));
    fake.emit("Target.targetDestroyed", {{"targetId", first}});
    EXPECT_EQ(closingFirst.get(), JSON({{"ok", true}, {"pageId", "page-1"}}));

    std::vector<Page> shown;
    for (const Page& page : fake.browser.model.listPages()) {
        if (!page.hidden)
            shown.push_back(page);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].url, fake.browser.startAddress);
    EXPECT_TRUE(shown[0].active);
    expectRulesHold(fake);
}

// group_tabs sends the browser nothing, but the browser's events come while
// it runs: a page that closes as it is grouped must not leave the agent with
// a group that is not there, nor one that never was.
TEST(ModelInterleavings, AGroupWhosePageClosesAsItIsMadeIsNotAnsweredAsThere)
{
    struct Case {
        const char* moment;
        std::function<bool(Model&)> come;
        std::string error;
    };
    for (const Case& row : std::vector<Case> {
             {"once the page is in the group's window", [](Model& model) {
                  std::optional<Placement> placement = model.placement("page-2");
                  return placement && placement->windowId == "window-1";
              },
              "the pages closed or left window window-1 before they were grouped; list_pages names the open pages"},
             {"once the group is made", [](Model& model) { return model.group("group-1").has_value(); }, "tab group group-1 closed meanwhile"},
         }) {
        SCOPED_TRACE(row.moment);
        FakeBrowser fake;
        ASSERT_TRUE(fake.call("create_window").value("ok", false)); // window-2 with page-2
        std::string closing = targetOf(fake, "page-2");
        fake.atMoment([&] { return row.come(fake.browser.model); }, [&] {
            fake.emitNow("Target.targetDestroyed", {{"targetId", closing}});
        });
        EXPECT_EQ(fake.call("group_tabs", {{"pageIds", {"page-2"}}, {"windowId", "window-1"}}), (JSON {{"error", row.error}}));
        EXPECT_FALSE(fake.browser.model.page("page-2")) << "the page closed meanwhile";
        EXPECT_TRUE(fake.browser.model.groups().empty());
        expectRulesHold(fake);
    }
}
