// The window and tab group tools against the fake browser: windows made,
// listed, activated and closed with one always kept; hidden windows kept out
// of the person's way; groups that gather their pages into one window side by
// side and live as long as their pages; and the visits that navigations
// leave in history.
#include "tests/app/fakebrowser.h"

#include "tests/support/toolrun.h"

#include "app/model/pagescripts.h"
#include "app/screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <optional>

using platform::JSON;

namespace {

JSON windowsOf(FakeBrowser& fake)
{
    return fake.call("list_windows").value("windows", JSON::array());
}

std::vector<std::string> windowIds(FakeBrowser& fake)
{
    std::vector<std::string> ids;
    for (const JSON& window : windowsOf(fake))
        ids.push_back(window.value("windowId", ""));
    return ids;
}

JSON windowNamed(FakeBrowser& fake, const std::string& windowId)
{
    for (const JSON& window : windowsOf(fake)) {
        if (window.value("windowId", "") == windowId)
            return window;
    }
    return JSON();
}

JSON groupNamed(FakeBrowser& fake, const std::string& groupId)
{
    for (const JSON& group : fake.call("list_tab_groups").value("groups", JSON::array())) {
        if (group.value("groupId", "") == groupId)
            return group;
    }
    return JSON();
}

JSON pageNamed(FakeBrowser& fake, const std::string& pageId)
{
    for (const JSON& page : fake.call("list_pages").value("pages", JSON::array())) {
        if (page.value("pageId", "") == pageId)
            return page;
    }
    return JSON();
}

JSON ids(std::initializer_list<const char*> names)
{
    JSON list = JSON::array();
    for (const char* name : names)
        list.push_back(name);
    return list;
}

} // namespace

TEST(WindowTools, WindowsAreMadeListedActivatedAndClosedAndTheAppKeepsOne)
{
    FakeBrowser fake;
    fake.respondTo("Browser.getWindowForTarget", [](const cdp::Command&) {
        return JSON {{"windowId", 7}, {"bounds", {{"left", 10}, {"top", 20}, {"width", 1280}, {"height", 800}, {"windowState", "normal"}}}};
    });
    JSON made = fake.call("create_window");
    ASSERT_TRUE(made.value("ok", false)) << made;
    EXPECT_EQ(made["window"], (JSON {{"windowId", "window-2"}, {"active", true}, {"hidden", false}, {"pageIds", ids({"page-2"})},
                                  {"activePageId", "page-2"}, {"bounds", {{"x", 10}, {"y", 20}, {"width", 1280}, {"height", 800}}}}));
    EXPECT_EQ(made["page"].value("windowId", ""), "window-2");
    EXPECT_EQ(fake.sentWith("Target.createTarget").back().params.value("newWindow", false), true);
    EXPECT_EQ(windowNamed(fake, "window-1").value("active", true), false);

    EXPECT_EQ(fake.call("activate_window", {{"windowId", "window-1"}})["window"].value("active", false), true);
    EXPECT_EQ(windowNamed(fake, "window-2").value("active", true), false);

    EXPECT_EQ(fake.call("close_window", {{"windowId", "window-2"}}), (JSON {{"ok", true}, {"windowId", "window-2"}, {"closedPageIds", ids({"page-2"})}}));
    EXPECT_EQ(windowIds(fake), std::vector<std::string> {"window-1"});

    // The last window: a new one with the start page comes first; no ID comes back.
    EXPECT_EQ(fake.call("close_window", {{"windowId", "window-1"}}), (JSON {{"ok", true}, {"windowId", "window-1"}, {"closedPageIds", ids({"page-1"})}}));
    EXPECT_EQ(windowIds(fake), std::vector<std::string> {"window-3"});
    JSON kept = windowNamed(fake, "window-3");
    EXPECT_EQ(kept.value("active", false), true);
    EXPECT_EQ(pageNamed(fake, kept["activePageId"]).value("url", ""), fake.browser.startAddress);

    EXPECT_EQ(fake.call("close_window", {{"windowId", "window-2"}}), (JSON {{"error", "there is no window window-2; list_windows names the open windows"}}));
    EXPECT_EQ(fake.call("activate_window", JSON::object()).value("error", "").rfind("invalid arguments for activate_window", 0), 0u);
}

TEST(WindowTools, AHiddenWindowIsNeverShownOrFocusedUntilActivated)
{
    for (bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "with a screen");
        FakeBrowser fake;
        fake.browser.headless = headless;
        bool minimized = !headless;
        fake.respondTo("Browser.getWindowForTarget", [&](const cdp::Command&) {
            return JSON {{"windowId", 3}, {"bounds", {{"left", 0}, {"top", 0}, {"width", 800}, {"height", 600}, {"windowState", minimized ? "minimized" : "normal"}}}};
        });
        JSON made = fake.call("create_hidden_window");
        ASSERT_TRUE(made.value("ok", false)) << made;
        EXPECT_EQ(made["window"].value("hidden", false), true);
        EXPECT_EQ(made["window"].value("active", true), false);
        EXPECT_EQ(made["window"].value("activePageId", ""), "page-2");
        EXPECT_EQ(made["page"].value("hidden", false), true);
        cdp::Command created = fake.sentWith("Target.createTarget").back();
        EXPECT_EQ(created.params.value("background", false), true);
        EXPECT_EQ(created.params.value("windowState", "normal"), minimized ? "minimized" : "normal");
        EXPECT_TRUE(fake.sentWith("Target.activateTarget").empty());
        EXPECT_EQ(windowNamed(fake, "window-1").value("active", false), true);

        // A page opened into it is hidden with it; the focused page stays where it was.
        JSON added = fake.call("new_page", {{"windowId", "window-2"}});
        EXPECT_EQ(added["page"].value("hidden", false), true);
        EXPECT_EQ(fake.call("get_active_page")["page"].value("pageId", ""), "page-1");

        JSON shown = fake.call("activate_window", {{"windowId", "window-2"}});
        EXPECT_EQ(shown["window"].value("hidden", true), false);
        EXPECT_EQ(shown["window"].value("active", false), true);
        EXPECT_EQ(pageNamed(fake, "page-2").value("hidden", true), false);
        EXPECT_EQ(pageNamed(fake, "page-3").value("hidden", true), false);
        EXPECT_EQ(fake.sentWith("Browser.setWindowBounds").empty(), headless);
    }
}

TEST(GroupTools, GroupsGatherTheirPagesSideBySideInOneWindow)
{
    FakeBrowser fake;
    fake.openTarget("about:blank"); // page-2
    fake.openTarget("about:blank"); // page-3
    ASSERT_TRUE(fake.call("create_window").value("ok", false)); // window-2 with page-4
    ASSERT_TRUE(fake.call("activate_window", {{"windowId", "window-1"}}).value("ok", false));

    JSON made = fake.call("group_tabs", {{"pageIds", ids({"page-3", "page-1"})}, {"title", "Research"}});
    EXPECT_EQ(made, (JSON {{"ok", true}, {"group", {{"groupId", "group-1"}, {"windowId", "window-1"}, {"title", "Research"},
                                                      {"color", groupPalette()[0]}, {"pageIds", ids({"page-3", "page-1"})}}}}));
    EXPECT_EQ(windowNamed(fake, "window-1")["pageIds"], ids({"page-3", "page-1", "page-2"}));
    EXPECT_EQ(pageNamed(fake, "page-1").value("groupId", ""), "group-1");
    EXPECT_FALSE(pageNamed(fake, "page-2").contains("groupId"));

    // A page from another window joins: it moves over, and its emptied window goes.
    JSON grown = fake.call("group_tabs", {{"groupId", "group-1"}, {"pageIds", ids({"page-4"})}, {"color", "#00ff7f"}});
    EXPECT_EQ(grown["group"]["pageIds"], ids({"page-3", "page-1", "page-4"}));
    EXPECT_EQ(grown["group"].value("color", ""), "#00FF7F");
    EXPECT_EQ(windowIds(fake), std::vector<std::string> {"window-1"});
    EXPECT_EQ(windowNamed(fake, "window-1")["pageIds"], ids({"page-3", "page-1", "page-4", "page-2"}));

    // Bad input is refused before anything changes.
    struct Case {
        std::string tool;
        JSON arguments;
        std::string error;
    };
    for (const Case& row : std::vector<Case> {
             {"group_tabs", {{"pageIds", ids({"page-2"})}, {"color", "#00ff7"}}, "color \"#00ff7\" is not a hex color; give \"#RRGGBB\", such as \"#007AFF\""},
             {"group_tabs", {{"pageIds", ids({"page-2"})}, {"color", "green"}}, "color \"green\" is not a hex color; give \"#RRGGBB\", such as \"#007AFF\""},
             {"group_tabs", {{"pageIds", ids({"page-2", "page-9"})}}, "there is no page page-9; list_pages names the open pages"},
             {"group_tabs", {{"pageIds", JSON::array()}}, "pageIds is empty; name the pages to group (list_pages names them)"},
             {"group_tabs", {{"pageIds", ids({"page-2"})}, {"groupId", "group-7"}}, "there is no tab group group-7; list_tab_groups names the groups"},
             {"group_tabs", {{"pageIds", ids({"page-2"})}, {"groupId", "group-1"}, {"windowId", "window-9"}}, "there is no window window-9; list_windows names the open windows"},
             {"update_tab_group", {{"groupId", "group-1"}}, "update_tab_group needs a title, a color or both"},
             {"update_tab_group", {{"groupId", "group-1"}, {"color", "#12345G"}}, "color \"#12345G\" is not a hex color; give \"#RRGGBB\", such as \"#007AFF\""},
             {"ungroup_tabs", {{"pageIds", ids({"page-1", "page-9"})}}, "there is no page page-9; list_pages names the open pages"},
             {"ungroup_tabs", {{"pageIds", ids({"page-1"})}, {"windowId", "window-9"}}, "there is no window window-9; list_windows names the open windows"},
             {"close_tab_group", {{"groupId", "group-2"}}, "there is no tab group group-2; list_tab_groups names the groups"},
         }) {
        EXPECT_EQ(fake.call(row.tool, row.arguments), (JSON {{"error", row.error}})) << row.tool << " " << row.arguments;
    }
    EXPECT_EQ(groupNamed(fake, "group-1"), grown["group"]);

    JSON recoloured = fake.call("update_tab_group", {{"groupId", "group-1"}, {"color", "#AbCdEf"}});
    EXPECT_EQ(recoloured["group"].value("color", ""), "#ABCDEF");
    EXPECT_EQ(recoloured["group"].value("title", ""), "Research");
}

TEST(GroupTools, ANewGroupGoesToTheNamedWindowElseTheFocusedOne)
{
    FakeBrowser fake;
    ASSERT_TRUE(fake.call("create_window").value("ok", false)); // window-2 with page-2, focused
    JSON made = fake.call("group_tabs", {{"pageIds", ids({"page-1"})}});
    EXPECT_EQ(made["group"].value("windowId", ""), "window-2") << made;
    EXPECT_EQ(windowIds(fake), std::vector<std::string> {"window-2"});
    EXPECT_EQ(windowNamed(fake, "window-2")["pageIds"], ids({"page-2", "page-1"}));

    ASSERT_TRUE(fake.call("create_window").value("ok", false)); // window-3 with page-3, focused
    EXPECT_EQ(fake.call("group_tabs", {{"pageIds", ids({"page-2"})}, {"windowId", "window-2"}})["group"].value("windowId", ""), "window-2");
    // Pages are ungrouped only from the window named, when one is.
    EXPECT_EQ(fake.call("ungroup_tabs", {{"pageIds", ids({"page-1"})}, {"windowId", "window-3"}}),
        (JSON {{"error", "tab group group-1 is in window window-2, not in window-3"}}));
    EXPECT_EQ(pageNamed(fake, "page-1").value("groupId", ""), "group-1");
    EXPECT_EQ(fake.call("ungroup_tabs", {{"pageIds", ids({"page-1"})}, {"windowId", "window-2"}}).value("ok", false), true);
}

TEST(GroupTools, GroupingTheLastShownPageIntoAHiddenWindowLeavesTheStartPageInItsPlace)
{
    FakeBrowser fake;
    ASSERT_TRUE(fake.call("create_hidden_window").value("ok", false)); // window-2 with page-2
    JSON made = fake.call("group_tabs", {{"pageIds", ids({"page-1"})}, {"windowId", "window-2"}});
    EXPECT_EQ(made["group"].value("windowId", ""), "window-2") << made;
    EXPECT_EQ(pageNamed(fake, "page-1").value("hidden", false), true);

    // The person's window stays, with the start page in view and the focus.
    JSON kept = windowNamed(fake, "window-1");
    EXPECT_EQ(kept["pageIds"], ids({"page-3"}));
    EXPECT_EQ(kept.value("active", false), true);
    EXPECT_EQ(pageNamed(fake, "page-3").value("url", ""), fake.browser.startAddress);
    EXPECT_EQ(fake.call("get_active_page")["page"].value("pageId", ""), "page-3");
}

TEST(GroupTools, APageThatAsksBeforeItUnloadsKeepsItsGroupAndItsWindow)
{
    const JSON beforeUnload = {{"type", "beforeunload"}, {"message", ""}, {"defaultPrompt", ""}};
    // The browser closes every page but the one that asks.
    auto asking = [](FakeBrowser& fake, const std::string& pageId) {
        std::string askingTarget = fake.browser.model.page(pageId)->targetId;
        fake.respondTo("Target.closeTarget", [&fake, askingTarget](const cdp::Command& command) {
            std::string targetId = command.params.value("targetId", "");
            if (targetId == askingTarget) {
                fake.openDialog(targetId, "beforeunload", "");
            } else {
                fake.targets.erase(targetId);
                fake.emit("Target.targetDestroyed", {{"targetId", targetId}});
            }
            return JSON {{"success", true}};
        });
    };
    {
        FakeBrowser fake;
        fake.openTarget("about:blank"); // page-2
        fake.openTarget("about:blank"); // page-3
        asking(fake, "page-3");
        ASSERT_TRUE(fake.call("group_tabs", {{"pageIds", ids({"page-2", "page-3"})}}).value("ok", false));
        EXPECT_EQ(fake.call("close_tab_group", {{"groupId", "group-1"}}),
            (JSON {{"ok", true}, {"groupId", "group-1"}, {"closedPageIds", ids({"page-2"})}, {"pageId", "page-3"}, {"dialog", beforeUnload}}));
        EXPECT_EQ(groupNamed(fake, "group-1")["pageIds"], ids({"page-3"}));
    }
    {
        // The last window: the one made to replace it goes again, as the asking page keeps its own.
        FakeBrowser fake;
        asking(fake, "page-1");
        EXPECT_EQ(fake.call("close_window", {{"windowId", "window-1"}}),
            (JSON {{"ok", true}, {"windowId", "window-1"}, {"closedPageIds", JSON::array()}, {"pageId", "page-1"}, {"dialog", beforeUnload}}));
        EXPECT_EQ(windowIds(fake), std::vector<std::string> {"window-1"});
        EXPECT_EQ(windowNamed(fake, "window-1")["pageIds"], ids({"page-1"}));
    }
}

TEST(GroupTools, AGroupLivesAsLongAsItsPages)
{
    FakeBrowser fake;
    fake.openTarget("about:blank"); // page-2
    fake.openTarget("about:blank"); // page-3
    fake.openTarget("about:blank"); // page-4
    ASSERT_TRUE(fake.call("group_tabs", {{"pageIds", ids({"page-2", "page-3", "page-4"})}}).value("ok", false));

    EXPECT_EQ(fake.call("ungroup_tabs", {{"pageIds", ids({"page-2", "page-1"})}}), (JSON {{"ok", true}, {"pageIds", ids({"page-2", "page-1"})}}));
    EXPECT_FALSE(pageNamed(fake, "page-2").contains("groupId"));
    // A page that closes leaves its group.
    fake.call("close_page", {{"pageId", "page-3"}});
    EXPECT_EQ(groupNamed(fake, "group-1")["pageIds"], ids({"page-4"}));

    EXPECT_EQ(fake.call("close_tab_group", {{"groupId", "group-1"}}), (JSON {{"ok", true}, {"groupId", "group-1"}, {"closedPageIds", ids({"page-4"})}}));
    EXPECT_EQ(fake.call("list_tab_groups"), (JSON {{"ok", true}, {"groups", JSON::array()}}));
    EXPECT_EQ(pageNamed(fake, "page-4"), JSON());

    // The last page of a group ungrouped: the group goes, and its ID is not reused.
    ASSERT_TRUE(fake.call("group_tabs", {{"pageIds", ids({"page-2"})}}).value("ok", false));
    EXPECT_EQ(fake.call("list_tab_groups", {{"windowId", "window-1"}})["groups"][0].value("groupId", ""), "group-2");
    fake.call("ungroup_tabs", {{"pageIds", ids({"page-2"})}});
    EXPECT_EQ(fake.call("list_tab_groups"), (JSON {{"ok", true}, {"groups", JSON::array()}}));
    EXPECT_EQ(fake.call("list_tab_groups", {{"windowId", "window-8"}}), (JSON {{"error", "there is no window window-8; list_windows names the open windows"}}));
}

TEST(HistoryRecording, VisitsComeFromCommittedNavigationsOfPagesThatAreNotIncognito)
{
    TemporaryDirectory folder;
    FakeBrowser fake;
    fake.browser.store.open((folder.path / "bookmarks-history.sqlite").string());
    std::string target = fake.browser.model.page("page-1")->targetId;
    std::string session = fake.targets[target].sessionId;
    // The browser keeps the document's own title with the page's current entry.
    std::string shown;
    fake.respondTo("Page.getNavigationHistory", [&](const cdp::Command&) {
        return JSON {{"currentIndex", 0}, {"entries", {{{"id", 1}, {"url", shown}, {"title", fake.titles[shown]}}}}};
    });
    fake.titles["https://example.org/a"] = "It's \"A\"; DROP TABLE pages; --";
    // Each step waits for the app's writes, which ask the fake browser for titles.
    auto load = [&](const std::string& owner, const std::string& url) {
        shown = url;
        fake.load(owner, url);
        ASSERT_TRUE(fake.browser.visits.flush(cdp::after(60)));
    };
    auto emit = [&](const std::string& method, const JSON& params, const std::string& sessionId = {}) {
        fake.emit(method, params, sessionId);
        ASSERT_TRUE(fake.browser.visits.flush(cdp::after(60)));
    };

    load(target, "https://example.org/a");
    load(target, "https://example.org/b");
    load(target, "https://example.org/a");
    emit("Page.navigatedWithinDocument", {{"frameId", target}, {"url", "https://example.org/a#notes"}}, session);
    // A navigation whose own event is missed is counted from the address the
    // browser shows, once, however late its event comes.
    emit("Target.targetInfoChanged", {{"targetInfo", {{"targetId", target}, {"type", "page"}, {"url", "https://example.org/c"}, {"title", "example.org/c"}}}});
    emit("Page.frameNavigated", {{"frame", {{"id", target}, {"url", "https://example.org/c"}}}}, session);
    // Not visits: an error page, the start page, a blank page, a frame inside the page.
    emit("Page.frameNavigated", {{"frame", {{"id", target}, {"url", "chrome-error://chromewebdata/"}, {"unreachableUrl", "https://gone.example/"}}}}, session);
    load(target, fake.browser.startAddress);
    load(target, "about:blank");
    emit("Page.frameNavigated", {{"frame", {{"id", "F9"}, {"parentId", target}, {"url", "https://ads.example/"}}}}, session);
    // Nor anything an incognito page does.
    fake.browser.model.addIncognitoContext("C-private");
    std::string secret = fake.openTarget("about:blank", {}, "C-private");
    load(secret, "https://example.org/private");

    JSON entries = fake.call("get_recent_history")["entries"];
    std::vector<std::tuple<std::string, std::string, int>> seen;
    for (const JSON& entry : entries)
        seen.emplace_back(entry["url"], entry["title"], entry["visitCount"]);
    std::sort(seen.begin(), seen.end()); // the visits may share a millisecond
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, int>> {
                        {"https://example.org/a", "It's \"A\"; DROP TABLE pages; --", 2},
                        {"https://example.org/a#notes", "", 1},
                        {"https://example.org/b", "", 1},
                        {"https://example.org/c", "", 1},
                    }));
}

// A write that fails in a way nobody foresaw (memory running out, an error
// of no known kind) is lost alone: the history writer logs it and goes on.
TEST(HistoryRecording, AWriteThatFailsIsLostAloneAndTheWriterGoesOn)
{
    for (const std::function<void()>& fail : std::vector<std::function<void()>> {
             [] { throw std::bad_alloc(); },
             [] { throw 42; },
         }) {
        TemporaryDirectory folder;
        FakeBrowser fake;
        fake.browser.store.open((folder.path / "bookmarks-history.sqlite").string());
        std::string target = fake.browser.model.page("page-1")->targetId;
        // The writer asks the browser for each loaded page's title.
        fake.respondTo("Page.getNavigationHistory", [&](const cdp::Command&) -> JSON {
            fail();
            return {};
        });
        fake.load(target, "https://example.org/a");
        fake.load(target, "https://example.org/b");
        ASSERT_TRUE(fake.browser.visits.flush(cdp::after(60)));
        JSON entries = fake.call("get_recent_history")["entries"];
        ASSERT_EQ(entries.size(), 2u) << entries;
        EXPECT_EQ(entries[0]["url"], "https://example.org/b");
    }
}

// A history call waits for the visits reported before it only as long as its
// budget: a search then answers with what is stored, and a deletion is
// refused, since a visit written after it would bring back what it deleted.
TEST(HistoryRecording, VisitsHeldUpPastACallsBudgetLeaveSearchesWithWhatIsStoredAndRefuseDeletions)
{
    TemporaryDirectory folder;
    FakeBrowser fake;
    fake.browser.store.open((folder.path / "bookmarks-history.sqlite").string());
    fake.app.budgets.load = 0.05;
    std::string target = fake.browser.model.page("page-1")->targetId;
    std::promise<void> asked, release;
    std::shared_future<void> released = release.get_future().share();
    // The browser is slow to tell the first page's title: the writer waits on it.
    fake.respondTo("Page.getNavigationHistory", [&](const cdp::Command&) -> JSON {
        asked.set_value();
        released.wait();
        return {{"currentIndex", 0}, {"entries", {{{"id", 1}, {"url", "https://example.org/a"}, {"title", "A"}}}}};
    });
    fake.load(target, "https://example.org/a");
    asked.get_future().wait();
    // The fake browser is busy answering: the next visit is reported to history itself.
    fake.browser.visits.navigated("page-1", "https://example.org/b");

    auto urls = [&] {
        std::vector<std::string> seen;
        for (const JSON& entry : fake.call("get_recent_history").value("entries", JSON::array()))
            seen.push_back(entry.value("url", ""));
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(urls(), (std::vector<std::string> {"https://example.org/a"}));
    EXPECT_EQ(fake.call("search_history", {{"query", "example"}}).value("entries", JSON::array()).size(), 1u);
    for (const auto& [tool, arguments] : std::vector<std::pair<std::string, JSON>> {
             {"delete_history_url", {{"url", "https://example.org/a"}}},
             {"delete_history_range", JSON::object()},
         }) {
        EXPECT_EQ(fake.call(tool, arguments), (JSON {{"error", "history is still being written (the browser or the database is slow to answer); nothing was deleted; call again in a moment"}})) << tool;
    }
    EXPECT_EQ(urls(), (std::vector<std::string> {"https://example.org/a"})) << "nothing was deleted";

    release.set_value();
    ASSERT_TRUE(fake.browser.visits.flush(cdp::after(60)));
    EXPECT_EQ(urls(), (std::vector<std::string> {"https://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(fake.call("delete_history_url", {{"url", "https://example.org/a"}}).value("ok", false), true);
}

namespace {

// A screen whose window manager tells the app of one new minimised window (or
// none), lets windows go and has a window in front as the test says; what
// the app did there, and when the browser was asked to activate a page, in
// order.
struct FakeScreen final : screen::Connection {
    std::optional<screen::WindowId> newWindow = 42;
    bool letsGo = true;
    std::optional<std::string> activeTitle;
    std::vector<std::string> done;

    std::optional<std::string> activeWindowTitle() override { return activeTitle; }
    std::vector<screen::WindowId> windows() override { return {7}; }
    std::optional<screen::WindowId> newMinimisedWindow(const std::vector<screen::WindowId>& before, screen::Deadline) override
    {
        return before == std::vector<screen::WindowId> {7} ? newWindow : std::nullopt;
    }
    bool withdraw(screen::WindowId window, screen::Deadline) override
    {
        done.push_back("withdraw " + std::to_string(window));
        return letsGo;
    }
    bool restore(screen::WindowId window, screen::Deadline) override
    {
        done.push_back("restore " + std::to_string(window));
        return true;
    }
};

// The browser with a window on a screen the test plays.
FakeScreen& giveScreen(FakeBrowser& fake)
{
    fake.browser.headless = false;
    auto owned = std::make_unique<FakeScreen>();
    FakeScreen& screen = *owned;
    fake.browser.screen = std::move(owned);
    return screen;
}

// The agent scripts find nothing at any point; the browser's page-state
// script answers as the fake does.
void answerScriptsWithNothing(FakeBrowser& fake)
{
    fake.respondTo("Runtime.evaluate", [&fake](const cdp::Command& command) -> JSON {
        if (command.params.value("expression", "") == pageStateScript()) {
            std::string url = fake.targets.begin()->second.url();
            return {{"result", {{"type", "object"}, {"value", {"complete", url, ""}}}}};
        }
        return {{"result", {{"type", "object"}, {"value", JSON::object()}}}};
    });
}

bool browserPressed(const FakeBrowser& fake)
{
    std::vector<cdp::Command> events = fake.sentWith("Input.dispatchMouseEvent");
    return std::any_of(events.begin(), events.end(), [](const cdp::Command& command) { return command.params.value("type", "") == "mousePressed"; });
}

} // namespace

// With a screen, a hidden page's window leaves the window manager as soon as
// it is made, so the browser's own presses reach the page without bringing
// it forward; where the app cannot take it off the screen, the page's
// presses are its own events. Shown, the window comes back before the
// browser is asked to bring it forward.
TEST(WindowTools, WithAScreenAHiddenPageWaitsOffItAndTakesTheBrowsersPresses)
{
    struct Case {
        const char* what;
        bool screenReached;
        std::optional<screen::WindowId> newWindow;
        bool letsGo;
        bool offScreen;
    };
    for (const Case& row : std::vector<Case> {
             {"no screen reached", false, 42, true, false},
             {"its window not told apart from others", true, std::nullopt, true, false},
             {"its window kept by the window manager", true, 42, false, false},
             {"its window taken off the screen", true, 42, true, true},
         }) {
        SCOPED_TRACE(row.what);
        FakeBrowser fake;
        fake.browser.headless = false;
        auto owned = std::make_unique<FakeScreen>();
        FakeScreen& screen = *owned;
        screen.newWindow = row.newWindow;
        screen.letsGo = row.letsGo;
        if (row.screenReached)
            fake.browser.screen = std::move(owned);
        fake.respondTo("Target.activateTarget", [&](const cdp::Command&) {
            screen.done.push_back("activate");
            return JSON::object();
        });

        std::string pageId = fake.call("new_hidden_page")["page"].value("pageId", "");
        ASSERT_EQ(pageId, "page-2");
        EXPECT_EQ(fake.sentWith("Target.createTarget").back().params.value("windowState", ""), "minimized");
        answerScriptsWithNothing(fake);
        ASSERT_TRUE(fake.call("click_at", {{"pageId", pageId}, {"x", 5}, {"y", 5}}).value("ok", false));
        EXPECT_EQ(browserPressed(fake), row.offScreen);

        fake.call("show_page", {{"pageId", pageId}});
        std::vector<std::string> expected = {"activate"};
        if (row.newWindow && row.screenReached)
            expected.insert(expected.begin(), "withdraw 42");
        if (row.offScreen)
            expected.insert(expected.end() - 1, "restore 42");
        EXPECT_EQ(screen.done, expected);
        EXPECT_EQ(fake.browser.model.ruleBreaks(), std::vector<RuleBreak> {});
    }
}

// A hidden window's pages each wait off the screen, and come back with it.
TEST(WindowTools, AHiddenWindowComesBackOnTheScreenWithItsPages)
{
    FakeBrowser fake;
    FakeScreen& screen = giveScreen(fake);
    ASSERT_TRUE(fake.call("create_hidden_window").value("ok", false));
    screen.newWindow = 43;
    ASSERT_TRUE(fake.call("new_page", {{"windowId", "window-2"}, {"url", "http://lab.test/"}})["page"].value("hidden", false));
    EXPECT_EQ(screen.done, (std::vector<std::string> {"withdraw 42", "withdraw 43"}));

    ASSERT_TRUE(fake.call("activate_window", {{"windowId", "window-2"}}).value("ok", false));
    EXPECT_EQ(screen.done, (std::vector<std::string> {"withdraw 42", "withdraw 43", "restore 42", "restore 43"}));
    EXPECT_EQ(fake.browser.model.ruleBreaks(), std::vector<RuleBreak> {});
    // The window the agent brought forward is the one in front now.
    std::string shown = fake.browser.model.window("window-2")->activePageId;
    fake.titles[fake.targets.at(fake.browser.model.page(shown)->targetId).url()] = "Shown";
    screen.activeTitle = "Shown - Chromium";
    answerScriptsWithNothing(fake);
    ASSERT_TRUE(fake.call("click_at", {{"pageId", shown}, {"x", 5}, {"y", 5}}).value("ok", false));
    EXPECT_TRUE(browserPressed(fake));
}

// A shown page takes the browser's presses only while its window is the one
// the person has in front; else they are made of its own events, and its
// window stays where it is.
TEST(WindowTools, AShownPageTakesTheBrowsersPressesOnlyWhileItsWindowIsInFront)
{
    struct Case {
        const char* what;
        std::optional<std::string> activeTitle;
        bool browserPresses;
    };
    for (const Case& row : std::vector<Case> {
             {"its window in front", "Start - Chromium", true},
             {"another program's window in front", "Terminal", false},
             {"no window in front", std::nullopt, false},
         }) {
        SCOPED_TRACE(row.what);
        FakeBrowser fake;
        giveScreen(fake).activeTitle = row.activeTitle;
        fake.titles[fake.targets.at(fake.browser.model.page("page-1")->targetId).url()] = "Start";
        answerScriptsWithNothing(fake);
        ASSERT_TRUE(fake.call("click_at", {{"pageId", "page-1"}, {"x", 5}, {"y", 5}}).value("ok", false));
        EXPECT_EQ(browserPressed(fake), row.browserPresses);
    }
}

// A press is picked for the screen as it is when the press is made. Here
// the agent shows a page of another window between the app's first look at
// the screen and the press: that window is in front now, and a press the
// browser made in page-1 would take the front back from it.
TEST(WindowTools, APressMadeAfterAnotherWindowCameToTheFrontLeavesItThere)
{
    FakeBrowser fake;
    FakeScreen& screen = giveScreen(fake);
    fake.titles["http://lab.test/other"] = "Other";
    fake.titles[fake.targets.at(fake.browser.model.page("page-1")->targetId).url()] = "Start";
    fake.respondTo("Target.activateTarget", [&](const cdp::Command& command) {
        screen.activeTitle = fake.titles[fake.targets.at(command.params.value("targetId", "")).url()] + " - Chromium";
        return JSON::object();
    });
    ASSERT_TRUE(fake.call("create_window", {{"url", "http://lab.test/other"}}).value("ok", false)); // window-2 with page-2
    ASSERT_TRUE(fake.call("show_page", {{"pageId", "page-1"}}).value("ok", false));
    ASSERT_EQ(screen.activeTitle, "Start - Chromium");
    answerScriptsWithNothing(fake);
    bool shown = false;
    fake.beforeSending("Emulation.setFocusEmulationEnabled", [&] {
        shown = fake.call("show_page", {{"pageId", "page-2"}}).value("ok", false);
    });

    ASSERT_TRUE(fake.call("click_at", {{"pageId", "page-1"}, {"x", 5}, {"y", 5}}).value("ok", false));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(browserPressed(fake)) << "the browser's press would bring page-1's window forward";
    EXPECT_EQ(screen.activeTitle, "Other - Chromium");
}

// A hidden page shown while the app is still making it: its window, taken off
// the screen as it was made, comes back, and the page is never marked as
// waiting off the screen while shown.
TEST(WindowTools, AHiddenPageShownWhileItIsMadeHasItsWindowBack)
{
    FakeBrowser fake;
    FakeScreen& screen = giveScreen(fake);
    fake.atMoment([&] {
        std::optional<PageRecord> page = fake.browser.model.page("page-2");
        return page && page->hidden;
    }, [&] { EXPECT_TRUE(fake.call("show_page", {{"pageId", "page-2"}}).value("ok", false)); });

    ASSERT_TRUE(fake.call("new_hidden_page").value("ok", false));
    EXPECT_EQ(screen.done, (std::vector<std::string> {"withdraw 42", "restore 42"}));
    std::optional<PageRecord> page = fake.browser.model.page("page-2");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hidden);
    EXPECT_EQ(page->withdrawnWindow, 0u);
    EXPECT_EQ(fake.browser.model.ruleBreaks(), std::vector<RuleBreak> {});
}
