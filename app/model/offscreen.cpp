#include "app/model/offscreen.h"

#include "platform/log.h"
#include "app/cdp/target.h"

#include <mutex>

namespace {

// The browser makes a window within a few tens of milliseconds, and a window
// manager takes it, lets it go or shows it as quickly.
constexpr double windowSeconds = 3;
constexpr double managerSeconds = 2;

} // namespace

OffScreenTarget createOffScreen(Browser& browser, const std::function<std::string()>& create)
{
    if (!browser.screen)
        return {create()};
    // The new window is the one minimised window the manager did not have
    // before: one at a time, so that two hidden pages made at once are not
    // taken for each other.
    std::lock_guard making(browser.windowMaking);
    std::vector<screen::WindowId> before = browser.screen->windows();
    OffScreenTarget made {create()};
    std::optional<screen::WindowId> window = browser.screen->newMinimisedWindow(before, cdp::after(windowSeconds));
    if (!window)
        logMessage("the window of the hidden page of target " + made.targetId + " was not told apart on the screen; its presses are made of its own events");
    else if (!browser.screen->withdraw(*window, cdp::after(managerSeconds)))
        logMessage("the window of the hidden page of target " + made.targetId + " did not leave the window manager; its presses are made of its own events");
    else
        made.window = *window;
    return made;
}

void noteOffScreen(Browser& browser, const std::string& pageId, uint64_t window)
{
    if (browser.model.markOffScreen(pageId, window) || !browser.screen)
        return;
    // Shown while it was being made: its window comes back.
    if (!browser.screen->restore(window, cdp::after(managerSeconds)))
        logMessage("the window of page " + pageId + ", shown while it was made, did not come back on the screen in time");
}

void bringOnScreen(Browser& browser, const std::string& pageId)
{
    std::optional<PageRecord> page = browser.model.page(pageId);
    if (!page || !page->withdrawnWindow || !browser.screen)
        return;
    noteOffScreen(browser, pageId, 0);
    if (!browser.screen->restore(page->withdrawnWindow, cdp::after(managerSeconds)))
        logMessage("the window of page " + pageId + " did not come back on the screen in time");
}

bool inFrontOfThePerson(Browser& browser, const PageRecord& page)
{
    if (!browser.screen)
        return true;
    std::optional<std::string> active = browser.screen->activeWindowTitle();
    if (!active)
        return false;
    std::vector<cdp::TargetInfo> targets = cdp::targets(transportOf(browser), cdp::after(cdp::commandSeconds));
    auto titleOf = [&](const std::string& pageId) -> std::optional<std::string> {
        std::optional<PageRecord> selected = browser.model.page(pageId);
        if (!selected)
            return std::nullopt;
        for (const cdp::TargetInfo& target : targets) {
            if (target.targetId == selected->targetId && !target.title.empty())
                return target.title;
        }
        return std::nullopt;
    };
    std::vector<std::string> answering;
    for (const WindowRecord& window : browser.model.windows()) {
        std::optional<std::string> title = window.hidden || window.activePageId.empty() ? std::nullopt : titleOf(window.activePageId);
        if (title && *active == *title + " - Chromium")
            answering.push_back(window.activePageId);
    }
    return answering.size() == 1 && answering.front() == page.pageId;
}
