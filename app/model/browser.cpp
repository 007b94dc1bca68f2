#include "app/model/browser.h"

#include "app/cdp/target.h"

namespace {

constexpr double sessionWaitSeconds = 10;

} // namespace

cdp::Transport& transportOf(Browser& browser)
{
    cdp::Transport* transport = browser.transport.load();
    if (!transport)
        throw BrowserError("the browser is not running");
    return *transport;
}

void followBrowser(Browser& browser)
{
    browser.windows.create(false);
    cdp::Transport& transport = transportOf(browser);
    cdp::discoverTargets(transport);
    cdp::attachToEveryPage(transport);
}

void markReady(Browser& browser)
{
    {
        std::lock_guard lock(browser.startMutex);
        browser.ready = true;
    }
    browser.changes.announce();
}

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
    return browser.startFailure.empty();
}

std::string startFailureOf(Browser& browser)
{
    std::lock_guard lock(browser.startMutex);
    return browser.startFailure;
}

PageRecord pageById(Browser& browser, const std::string& pageId)
{
    std::optional<PageRecord> page = browser.pages.find(pageId);
    if (!page)
        throw BrowserError("there is no page " + pageId + "; list_pages names the open pages");
    return *page;
}

PageRecord focusedPage(Browser& browser)
{
    std::optional<std::string> pageId = browser.windows.focusedPageId();
    std::optional<PageRecord> page = pageId ? browser.pages.find(*pageId) : std::nullopt;
    if (!page)
        throw BrowserError("there is no focused page; name one with pageId (list_pages names the open pages)");
    return *page;
}

PageRecord pageOrFocused(Browser& browser, const std::optional<std::string>& pageId)
{
    return pageId ? pageById(browser, *pageId) : focusedPage(browser);
}

std::string windowOrFocused(Browser& browser, const std::optional<std::string>& windowId)
{
    if (windowId) {
        if (!browser.windows.find(*windowId))
            throw BrowserError("there is no window " + *windowId + "; list_windows names the open windows");
        return *windowId;
    }
    std::optional<std::string> focused = browser.windows.focusedWindowId();
    if (!focused)
        throw BrowserError("there is no focused window");
    return *focused;
}

std::string sessionOf(Browser& browser, const std::string& pageId)
{
    std::string session;
    bool attached = browser.changes.waitUntil([&] {
        std::optional<PageRecord> page = browser.pages.find(pageId);
        if (page)
            session = page->sessionId;
        return !page || !session.empty();
    }, cdp::after(sessionWaitSeconds));
    if (!attached || session.empty())
        throw BrowserError(browser.pages.find(pageId) ? "the browser did not let the app into page " + pageId : "page " + pageId + " has closed");
    return session;
}

Page pageObject(Browser& browser, const std::string& pageId)
{
    PageRecord record = pageById(browser, pageId);
    std::optional<Placement> placement = browser.windows.placement(pageId);
    Page page;
    page.pageId = record.pageId;
    page.tabId = record.targetId;
    page.url = record.url;
    page.title = record.title;
    page.hidden = record.hidden;
    page.incognito = record.incognito;
    page.loading = record.loading;
    if (placement) {
        page.windowId = placement->windowId;
        page.index = placement->index;
        page.active = placement->active;
    }
    return page;
}

std::vector<Page> listPages(Browser& browser)
{
    std::vector<Page> list;
    for (const WindowRecord& window : browser.windows.all()) {
        for (const std::string& pageId : window.pageIds) {
            try {
                list.push_back(pageObject(browser, pageId));
            } catch (const BrowserError&) {
                // Closed since the windows were read.
            }
        }
    }
    return list;
}
