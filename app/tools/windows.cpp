// The window tools. A window is the app's own ("window-2"); its bounds are
// those of the browser's window that shows its active page, when the browser
// tells them. A hidden window is never shown or focused until
// activate_window: its pages are hidden pages, and with a screen they wait in
// minimised browser windows. The app always keeps a window that the person
// can see: closing the last one opens a new one with the start page first.
#include "app/tools/windows.h"

#include "platform/log.h"
#include "app/model/navigation.h"
#include "app/model/tabs.h"
#include "app/tools/answers.h"

#include <algorithm>

using platform::JSON;

namespace {

constexpr double closeSeconds = 10;

JSON windowJSON(Browser& browser, const WindowRecord& window)
{
    std::optional<std::string> focused = browser.model.focusedWindowId();
    JSON object = {
        {"windowId", window.windowId},
        {"active", focused == window.windowId},
        {"hidden", window.hidden},
        {"pageIds", window.pageIds},
        {"activePageId", window.activePageId},
    };
    std::string shownPageId = !window.activePageId.empty() ? window.activePageId : window.pageIds.empty() ? "" : window.pageIds.front();
    std::optional<PageRecord> shown = shownPageId.empty() ? std::nullopt : browser.model.page(shownPageId);
    // When the browser does not say where it is, the window goes without bounds.
    if (std::optional<ScreenBounds> bounds = shown ? screenBoundsOf(browser, *shown) : std::nullopt)
        object["bounds"] = {{"x", bounds->x}, {"y", bounds->y}, {"width", bounds->width}, {"height", bounds->height}};
    return object;
}

WindowRecord windowById(Browser& browser, const std::string& windowId)
{
    std::optional<WindowRecord> window = browser.model.window(windowId);
    if (!window)
        throw ToolError("there is no window " + windowId + "; list_windows names the open windows");
    return *window;
}

// A new window with one page, loaded when an address is given; the page's
// load answers as navigate_page does.
JSON openWindow(AppContext& app, const JSON& arguments, bool hidden)
{
    Browser& browser = app.browser;
    std::optional<std::string> url = stringArgument(arguments, "url");
    std::string address = url ? addressFromUserInput(*url) : std::string();
    if (url && address.empty())
        throw ToolError("the url is empty; give an address such as example.com, or none for a blank page");
    std::string windowId = browser.model.createWindow(hidden);
    PageRecord page;
    try {
        NewPage request;
        request.windowId = windowId;
        request.newWindow = true;
        request.addressFollows = url.has_value();
        request.confinement = app.rules;
        page = openPage(browser, request);
    } catch (...) {
        browser.model.removeEmptyWindow(windowId);
        throw;
    }
    JSON answer = {{"ok", true}};
    if (url) {
        navigate(browser, page, address);
        LoadResult load = waitForLoad(browser, page.pageId, cdp::after(app.budgets.load));
        if (load.outcome == LoadOutcome::closed)
            throw ToolError("page " + page.pageId + " of window " + windowId + " closed while it loaded");
        if (load.outcome == LoadOutcome::crashed)
            throw crashedPageError(page.pageId);
        if (std::optional<Dialog> dialog = browser.model.dialogIn(page.pageId))
            answer["dialog"] = dialogJSON(*dialog);
        keepSparePageReady(browser);
    }
    answer["window"] = windowJSON(browser, windowById(browser, windowId));
    answer["page"] = pageJSON(pageObject(browser, page.pageId));
    return answer;
}

bool isShownWindow(Browser& browser, const WindowRecord& window)
{
    if (window.hidden)
        return false;
    return std::any_of(window.pageIds.begin(), window.pageIds.end(), [&](const std::string& pageId) {
        std::optional<PageRecord> page = browser.model.page(pageId);
        return page && !page->hidden;
    });
}

} // namespace

JSON answerListWindows(AppContext& app, const JSON&)
{
    JSON windows = JSON::array();
    for (const WindowRecord& window : app.browser.model.windows())
        windows.push_back(windowJSON(app.browser, window));
    return {{"ok", true}, {"windows", windows}};
}

JSON answerCreateWindow(AppContext& app, const JSON& arguments)
{
    return openWindow(app, arguments, false);
}

JSON answerCreateHiddenWindow(AppContext& app, const JSON& arguments)
{
    return openWindow(app, arguments, true);
}

JSON answerActivateWindow(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    WindowRecord window = windowById(browser, *stringArgument(arguments, "windowId"));
    if (window.pageIds.empty())
        throw ToolError("window " + window.windowId + " has no pages to show; create_window opens a new one");
    // A hidden window comes out with its pages, each from its minimised browser window.
    if (window.hidden) {
        for (const std::string& pageId : window.pageIds) {
            if (std::optional<PageRecord> page = browser.model.page(pageId))
                restoreBrowserWindowOf(browser, *page);
        }
        browser.model.showWindow(window.windowId);
    }
    std::string pageId = window.activePageId.empty() ? window.pageIds.front() : window.activePageId;
    activatePage(browser, pageId, true);
    return {{"ok", true}, {"window", windowJSON(browser, windowById(browser, window.windowId))}};
}

JSON answerCloseWindow(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    WindowRecord window = windowById(browser, *stringArgument(arguments, "windowId"));
    bool otherShown = false;
    for (const WindowRecord& other : browser.model.windows())
        otherShown = otherShown || (other.windowId != window.windowId && isShownWindow(browser, other));
    std::optional<PageRecord> replacement;
    if (!otherShown) {
        // The person keeps a window: a new one with the start page comes first.
        std::string replacementId = browser.model.createWindow(false);
        NewPage request;
        request.windowId = replacementId;
        request.newWindow = true;
        replacement = openPage(browser, request);
        try {
            navigate(browser, *replacement, browser.startAddress);
        } catch (const ToolError& error) {
            logMessage(std::string("the start page of the window that replaces the last one did not load: ") + error.what());
        }
    }
    std::vector<std::string> closing;
    for (const std::string& pageId : window.pageIds) {
        std::optional<PageRecord> page = browser.model.page(pageId);
        if (!page)
            continue;
        askToClose(browser, *page);
        closing.push_back(pageId);
    }
    // Each page goes, or asks whether to leave (beforeunload) and stays until that is settled.
    bool settled = browser.changes.waitUntil([&] {
        return std::all_of(closing.begin(), closing.end(), [&](const std::string& pageId) {
            return !browser.model.page(pageId) || browser.model.dialogIn(pageId);
        });
    }, cdp::after(closeSeconds));
    if (!settled)
        throw ToolError("the browser did not close every page of window " + window.windowId + " in time; list_windows shows what is left");
    ClosedPages outcome = closedPages(browser, closing);
    JSON answer = {{"ok", true}, {"windowId", window.windowId}, {"closedPageIds", outcome.closed}};
    if (outcome.held) {
        // The window stays with the page that asks, so the window made to
        // replace it is not needed.
        std::optional<WindowRecord> stays = browser.model.window(window.windowId);
        if (replacement && stays && isShownWindow(browser, *stays))
            closePage(browser, replacement->pageId, browser.startAddress);
        answer["pageId"] = outcome.held->first;
        answer["dialog"] = dialogJSON(outcome.held->second);
        return answer;
    }
    // A window goes with its last page; one that had none goes here. One
    // that a page has joined since stays.
    browser.model.removeEmptyWindow(window.windowId);
    return answer;
}
