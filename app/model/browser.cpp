/*
 * Gives the rest of the app its way into the running browser: it starts the following of pages,
 * tells waiters how the start went, and turns page, window and session IDs into records or a
 * ToolError. Lookups read copies from the model, which events fill on another thread, so a page
 * found by one call may be gone by the next. Waiting goes through browser.changes: a waiter's
 * condition is looked at again after an announcement, until its deadline. Commands to Chromium go
 * through transportOf, so they throw while no transport is set.
 */
#include "app/model/browser.h"

#include "app/cdp/browserwindow.h"
#include "app/cdp/page.h"
#include "app/cdp/target.h"

#include <filesystem>
#include <utility>

namespace {

constexpr double sessionWaitSeconds = 10;
// Bounds how long describing or listing pages can be held up by a browser that does not answer.
constexpr double titleWaitSeconds = 2;

} // namespace

cdp::Transport& transportOf(Browser& browser)
{
    cdp::Transport* transport = browser.transport.load();
    if (!transport)
        throw ToolError("the browser is not running");
    return *transport;
}

void followBrowser(Browser& browser)
{
    // The window comes first because page events may arrive on the reader thread as soon as
    // discovery is on.
    browser.model.createWindow(false);
    cdp::Transport& transport = transportOf(browser);
    cdp::discoverTargets(transport);
    cdp::attachToEveryPage(transport);
    allowDownloadsIn(browser, "");
}

void allowDownloadsIn(Browser& browser, const std::string& browserContextId)
{
    std::string staging = browser.downloads.stagingFolder();
    if (staging.empty())
        return;
    std::error_code error;
    // With the error code a folder that cannot be made does not throw, and the browser is still
    // given the path.
    std::filesystem::create_directories(staging, error);
    cdp::allowDownloads(transportOf(browser), staging, browserContextId);
}

void markReady(Browser& browser)
{
    {
        // The lock ends before the announcement, since woken waiters take startMutex themselves to
        // look at the outcome.
        std::lock_guard lock(browser.startMutex);
        browser.ready = true;
    }
    browser.changes.announce();
}

// The reason must not be empty: waitUntilReady knows a failed start by its text, and would
// otherwise wait until its time ran out.
void markStartFailed(Browser& browser, const std::string& reason)
{
    {
        std::lock_guard lock(browser.startMutex);
        browser.startFailure = reason;
    }
    browser.changes.announce();
}

bool waitUntilReady(Browser& browser, double seconds)
{
    auto settled = [&] {
        std::lock_guard lock(browser.startMutex);
        return browser.ready || !browser.startFailure.empty();
    };
    if (!browser.changes.waitUntil(settled, cdp::after(seconds)))
        return false;
    std::lock_guard lock(browser.startMutex);
    // A wait that ended may mean either outcome, so the failure text decides; it wins even if
    // ready is set too.
    return browser.startFailure.empty();
}

std::string startFailureOf(Browser& browser)
{
    std::lock_guard lock(browser.startMutex);
    return browser.startFailure;
}

PageRecord pageById(Browser& browser, const std::string& pageId)
{
    std::optional<PageRecord> page = browser.model.page(pageId);
    if (!page)
        throw ToolError("there is no page " + pageId, NextStep::listPages);
    return *page;
}

PageRecord focusedPage(Browser& browser)
{
    std::optional<std::string> pageId = browser.model.focusedPageId();
    // The ID and the record are fetched in two steps, so a page that closes in between ends in the
    // same error as no focus at all.
    std::optional<PageRecord> page = pageId ? browser.model.page(*pageId) : std::nullopt;
    if (!page)
        throw ToolError("there is no focused page; name one with pageId", NextStep::listPagesToName);
    return *page;
}

PageRecord pageOrFocused(Browser& browser, const std::optional<std::string>& pageId)
{
    // An ID that matches nothing throws and does not fall back to the focused page.
    return pageId ? pageById(browser, *pageId) : focusedPage(browser);
}

std::string windowOrFocused(Browser& browser, const std::optional<std::string>& windowId)
{
    if (windowId) {
        if (!browser.model.window(*windowId))
            throw ToolError("there is no window " + *windowId, NextStep::listWindows);
        return *windowId;
    }
    std::optional<std::string> focused = browser.model.focusedWindowId();
    if (!focused)
        throw ToolError("there is no focused window");
    return *focused;
}

std::optional<PageRecord> pageOwningSession(Browser& browser, const std::string& sessionId)
{
    if (std::optional<PageRecord> page = browser.model.pageBySession(sessionId))
        return page;
    for (PageRecord& page : browser.model.pages()) {
        for (const auto& [frameId, frameSession] : page.frameSessions) {
            // A frame can have a session of its own, so an event's session may match no page's
            // sessionId and still belong to one.
            if (frameSession == sessionId)
                return std::move(page);
        }
    }
    return std::nullopt;
}

bool pageIsGone(Browser& browser, const std::string& pageId)
{
    std::optional<PageRecord> page = browser.model.page(pageId);
    return !page || page->crashed;
}

ToolError crashedPageError(const std::string& pageId)
{
    return ToolError("page " + pageId + " has crashed", NextStep::openAgainOrClose);
}

std::string sessionOf(Browser& browser, const std::string& pageId, WhenCrashed whenCrashed)
{
    std::string session;
    bool crashed = false;
    // The wait ends early when the page goes, leaving session empty; a page without a session yet
    // keeps it going. Session and crashed are taken from the same record, so they belong together.
    bool attached = browser.changes.waitUntil([&] {
        std::optional<PageRecord> page = browser.model.page(pageId);
        if (page) {
            session = page->sessionId;
            crashed = page->crashed;
        }
        return !page || !session.empty();
    }, cdp::after(sessionWaitSeconds));
    // The page is looked up again just to choose the message: still there means the session never
    // came, missing means it closed.
    if (!attached || session.empty())
        throw ToolError(browser.model.page(pageId) ? "the browser did not let the app into page " + pageId : "page " + pageId + " has closed");
    if (crashed && whenCrashed == WhenCrashed::refuse)
        throw crashedPageError(pageId);
    return session;
}

std::vector<std::string> frameIdsOf(Browser& browser, const std::string& pageId)
{
    return cdp::frameIds(transportOf(browser), sessionOf(browser, pageId));
}

namespace {

// The browser tells a new title by no event, so a page's title is asked for
// whenever a page is described; the records answer as they are when the
// browser does not.
void refreshTitles(Browser& browser)
{
    try {
        browser.model.pagesRetitled(cdp::targets(transportOf(browser), cdp::after(titleWaitSeconds)));
    } catch (const std::exception&) {
    }
}

} // namespace

Page pageObject(Browser& browser, const std::string& pageId)
{
    refreshTitles(browser);
    std::optional<Page> page = browser.model.pageObject(pageId);
    if (!page)
        throw ToolError("there is no page " + pageId, NextStep::listPages);
    return *page;
}

std::vector<Page> listPages(Browser& browser)
{
    refreshTitles(browser);
    return browser.model.listPages();
}

void setLoading(Browser& browser, const std::string& pageId, bool loading)
{
    browser.model.changePage(pageId, [&](PageDetails& record) {
        // True when the flag flips: false to true gives true, true to true gives false.
        return std::exchange(record.loading, loading) != loading;
    });
}

void clearDraggedData(Browser& browser, const std::string& pageId)
{
    browser.model.changePage(pageId, [](PageDetails& record) {
        record.draggedData = nullptr;
        return true;
    });
}

bool noteFocusEmulated(Browser& browser, const std::string& pageId, const std::string& sessionId)
{
    bool noted = false;
    browser.model.changePage(pageId, [&](PageDetails& record) {
        // The answer leaves through noted, as the callback itself returns false even when the
        // record changed. Going from session A to B notes true, and B again false.
        noted = std::exchange(record.focusEmulatedIn, sessionId) != sessionId;
        return false;
    });
    return noted;
}
