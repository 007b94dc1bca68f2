#include "app/model/tabs.h"

#include "platform/log.h"
#include "app/cdp/browserwindow.h"
#include "app/cdp/page.h"
#include "app/cdp/target.h"
#include "app/model/confinement.h"
#include "app/model/navigation.h"
#include "app/model/offscreen.h"

#include <algorithm>
#include <set>

namespace {

constexpr double pageEventSeconds = 10;

// A new page with the address, in the window the page is in, so that the
// person keeps a page to see when that one goes out of sight.
void openReplacement(Browser& browser, const std::string& pageId, const std::string& address, cdp::Deadline loadedBy)
{
    std::optional<Placement> placement = browser.model.placement(pageId);
    PageRecord replacement = openPage(browser, {placement ? placement->windowId : windowOrFocused(browser, std::nullopt)});
    try {
        if (address != replacement.url) {
            navigate(browser, replacement, address);
            waitForLoad(browser, replacement.pageId, loadedBy);
        }
    } catch (const ToolError& error) {
        logMessage(std::string("the page that replaces the last one did not load: ") + error.what());
    }
}

// The spare page, from now on a page of the model: the one ready, or the
// next to come, asked for when none is on its way (two pages opened at once
// need two); nothing when none comes by the deadline.
std::optional<std::string> takeSparePage(Browser& browser, cdp::Deadline deadline)
{
    std::optional<SpareTarget> spare;
    while (!(spare = browser.spare.take())) {
        if (cdp::Clock::now() >= deadline)
            return std::nullopt;
        keepSparePageReady(browser);
        std::optional<cdp::Deadline> comingBy = browser.spare.comingBy();
        // Until it is ready, or lost (and asked for again in the next turn).
        browser.changes.waitUntil([&] { return !browser.spare.comingBy(); }, std::min(deadline, comingBy.value_or(deadline)));
    }
    cdp::TargetInfo target;
    target.targetId = spare->targetId;
    target.type = "page";
    target.browserContextId = spare->browserContextId;
    browser.model.pageAppeared(target);
    browser.model.pageAttached(spare->targetId, spare->sessionId);
    return spare->targetId;
}

} // namespace

void keepSparePageReady(Browser& browser)
{
    if (!browser.keepsSparePage || !browser.spare.ask(cdp::Clock::now()))
        return;
    // Shaped as every headless page is: in a window of its own.
    cdp::NewTarget target;
    target.url = firstDocumentAddress;
    target.background = true;
    target.newWindow = true;
    try {
        cdp::postCreateTarget(transportOf(browser), target);
    } catch (const std::exception& error) {
        logMessage(std::string("could not ask for a spare page: ") + error.what());
    }
}

PageRecord openPage(Browser& browser, const NewPage& request)
{
    cdp::Transport& transport = transportOf(browser);
    std::optional<WindowRecord> window = browser.model.window(request.windowId);
    if (!window)
        throw ToolError("there is no window " + request.windowId , NextStep::listWindows);
    bool hidden = request.hidden || window->hidden;
    cdp::NewTarget target;
    target.background = request.background || hidden;
    // With a window on screen, a hidden page waits in a window of its own,
    // made minimised and then taken off the screen (offscreen.h). Headless,
    // every page gets a window of its own: the browser draws only the
    // selected tab of a window, and a page that is not drawn never finishes
    // a scroll or a screenshot.
    target.newWindow = request.newWindow || hidden || browser.headless;
    target.minimized = hidden && !browser.headless;
    if (request.incognito) {
        target.browserContextId = cdp::createBrowserContext(transport);
        browser.model.addIncognitoContext(target.browserContextId);
        allowDownloadsIn(browser, target.browserContextId);
    }
    // A page an address is loaded in next starts on its first document, as a
    // fresh tab does (sparepage.h). Headless, the spare page stands in: it has
    // the shape of any headless page, in the browser's own context.
    if (request.addressFollows)
        target.url = firstDocumentAddress;
    OffScreenTarget made;
    if (request.addressFollows && !request.incognito && browser.keepsSparePage) {
        std::optional<std::string> spareId = takeSparePage(browser, cdp::after(pageEventSeconds));
        if (!spareId)
            throw ToolError("the browser did not open the new page in time");
        made.targetId = *spareId;
    } else if (target.minimized)
        made = createOffScreen(browser, [&] { return cdp::createTarget(transport, target); });
    else
        made.targetId = cdp::createTarget(transport, target);
    std::string targetId = made.targetId;

    std::optional<PageRecord> page;
    browser.changes.waitUntil([&] {
        page = browser.model.pageByTarget(targetId);
        return page && !page->sessionId.empty();
    }, cdp::after(pageEventSeconds));
    if (!page || page->sessionId.empty())
        throw ToolError("the browser did not open the new page in time");
    confinePage(browser, page->pageId, request.confinement);
    browser.model.placeOpenedPage(page->pageId, request.windowId, hidden, !request.background && !request.hidden && window->hidden);
    if (made.window)
        noteOffScreen(browser, page->pageId, made.window);
    if (!request.background && !hidden)
        activatePage(browser, page->pageId, false);
    return pageById(browser, page->pageId);
}

void closePage(Browser& browser, const std::string& pageId, const std::string& replacementAddress)
{
    PageRecord page = pageById(browser, pageId);
    // Loading the replacement and the page going share one wait, so that
    // closing stays inside the caller's budget.
    cdp::Deadline goneBy = cdp::after(pageEventSeconds);
    Model::LeavingSight leaving = browser.model.leaveSight(pageId);
    if (!leaving.otherStaysShown)
        openReplacement(browser, pageId, replacementAddress, goneBy);
    cdp::closeTarget(transportOf(browser), page.targetId);
    // Gone from its window too, which the event handler sees to after the page
    // itself; or held by the page's beforeunload dialog.
    browser.changes.waitUntil([&] {
        return (!browser.model.page(pageId) && !browser.model.placement(pageId)) || browser.model.dialogIn(pageId);
    }, std::max(goneBy, cdp::after(1)));
}

ClosedPages closedPages(Browser& browser, const std::vector<std::string>& pageIds)
{
    ClosedPages result;
    for (const std::string& pageId : pageIds) {
        if (!browser.model.page(pageId))
            result.closed.push_back(pageId);
        else if (std::optional<Dialog> dialog = browser.model.dialogIn(pageId); dialog && !result.held)
            result.held.emplace(pageId, *dialog);
        else if (!dialog)
            result.stayed.push_back(pageId);
    }
    return result;
}

void activatePage(Browser& browser, const std::string& pageId, bool bringForward)
{
    std::unique_lock showing(browser.pressesAndShows);
    PageRecord page = pageById(browser, pageId);
    bringOnScreen(browser, pageId);
    browser.model.showPage(pageId);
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

std::optional<ScreenBounds> screenBoundsOf(Browser& browser, const PageRecord& page)
{
    try {
        if (std::optional<cdp::WindowBounds> bounds = cdp::windowBoundsOf(transportOf(browser), page.targetId))
            return ScreenBounds {bounds->x, bounds->y, bounds->width, bounds->height};
    } catch (const cdp::Error&) {
        // The browser does not say where it is.
    }
    return std::nullopt;
}

void restoreBrowserWindowOf(Browser& browser, const PageRecord& page)
{
    bringOnScreen(browser, page.pageId);
    try {
        cdp::restoreWindowOf(transportOf(browser), page.targetId);
    } catch (const cdp::Error& error) {
        logMessage("could not restore the window of " + page.pageId + ": " + error.what());
    }
}

void askToClose(Browser& browser, const PageRecord& page)
{
    cdp::closeTarget(transportOf(browser), page.targetId);
}

size_t movePage(Browser& browser, const std::string& pageId, size_t index)
{
    pageById(browser, pageId);
    std::optional<size_t> placed = browser.model.movePage(pageId, index);
    if (!placed)
        throw ToolError("page " + pageId + " is in no window");
    return *placed;
}

void movePageToWindow(Browser& browser, const std::string& pageId, const std::string& windowId)
{
    PageRecord page = pageById(browser, pageId);
    std::optional<WindowRecord> target = browser.model.window(windowId);
    if (!target)
        throw ToolError("there is no window " + windowId , NextStep::listWindows);
    std::optional<Placement> placement = browser.model.placement(pageId);
    if (placement && placement->windowId == windowId)
        return;
    // Into a hidden window the page goes out of sight: as when it closes, the
    // person keeps a page, and its window, with the start page.
    std::optional<Model::LeavingSight> leaving;
    if (target->hidden && !page.hidden && !leaving.emplace(browser.model, pageId).otherStaysShown)
        openReplacement(browser, pageId, browser.startAddress, cdp::after(pageEventSeconds));
    if (!browser.model.movePageToWindow(pageId, windowId)) {
        if (!browser.model.page(pageId))
            throw ToolError("page " + pageId + " closed while it moved to window " + windowId);
        throw ToolError("there is no window " + windowId , NextStep::listWindows);
    }
}
