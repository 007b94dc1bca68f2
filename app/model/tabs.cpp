#include "app/model/tabs.h"

#include "app/applog.h"
#include "app/cdp/browserwindow.h"
#include "app/cdp/page.h"
#include "app/cdp/target.h"
#include "app/model/navigation.h"

namespace {

constexpr double pageEventSeconds = 10;

} // namespace

PageRecord openPage(Browser& browser, const NewPage& request)
{
    cdp::Transport& transport = transportOf(browser);
    cdp::NewTarget target;
    target.background = request.background || request.hidden;
    // With a window on screen, a hidden page waits in a minimised window of its own.
    target.newWindow = request.hidden && !browser.headless;
    target.minimized = target.newWindow;
    if (request.incognito) {
        target.browserContextId = cdp::createBrowserContext(transport);
        browser.pages.addIncognitoContext(target.browserContextId);
    }
    std::string targetId = cdp::createTarget(transport, target);

    std::optional<PageRecord> page;
    browser.changes.waitUntil([&] {
        page = browser.pages.findByTarget(targetId);
        return page && !page->sessionId.empty();
    }, cdp::after(pageEventSeconds));
    if (!page || page->sessionId.empty())
        throw BrowserError("the browser did not open the new page in time");
    if (request.hidden)
        browser.pages.setHidden(page->pageId, true);
    browser.windows.place(page->pageId, request.windowId);
    if (!request.background && !request.hidden)
        activatePage(browser, page->pageId, false);
    return pageById(browser, page->pageId);
}

void closePage(Browser& browser, const std::string& pageId, const std::string& replacementAddress)
{
    PageRecord page = pageById(browser, pageId);
    bool otherShown = false;
    for (const PageRecord& other : browser.pages.all())
        otherShown = otherShown || (other.pageId != pageId && !other.hidden);
    if (!otherShown) {
        std::optional<Placement> placement = browser.windows.placement(pageId);
        PageRecord replacement = openPage(browser, {placement ? placement->windowId : windowOrFocused(browser, std::nullopt)});
        try {
            if (replacementAddress != replacement.url) {
                navigate(browser, replacement, replacementAddress);
                waitForLoad(browser, replacement.pageId, cdp::after(pageEventSeconds));
            }
        } catch (const BrowserError& error) {
            logMessage(std::string("the page that replaces the last one did not load: ") + error.what());
        }
    }
    cdp::closeTarget(transportOf(browser), page.targetId);
    // Gone from its window too, which the event handler sees to after the page
    // itself; or held by the page's beforeunload dialog.
    browser.changes.waitUntil([&] {
        return (!browser.pages.find(pageId) && !browser.windows.placement(pageId)) || browser.dialogs.openIn(pageId);
    }, cdp::after(pageEventSeconds));
}

void activatePage(Browser& browser, const std::string& pageId, bool bringForward)
{
    PageRecord page = pageById(browser, pageId);
    browser.pages.setHidden(pageId, false);
    browser.windows.activatePage(pageId);
    if (std::optional<Placement> placement = browser.windows.placement(pageId))
        browser.windows.focus(placement->windowId);
    cdp::Transport& transport = transportOf(browser);
    if (bringForward) {
        try {
            cdp::restoreWindowOf(transport, page.targetId);
        } catch (const cdp::Error& error) {
            logMessage(std::string("could not restore the window: ") + error.what());
        }
    }
    cdp::activateTarget(transport, page.targetId);
    if (bringForward)
        cdp::bringToFront(transport, sessionOf(browser, pageId));
}

size_t movePage(Browser& browser, const std::string& pageId, size_t index)
{
    pageById(browser, pageId);
    std::optional<size_t> placed = browser.windows.movePage(pageId, index);
    if (!placed)
        throw BrowserError("page " + pageId + " is in no window");
    return *placed;
}
