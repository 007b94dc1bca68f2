#include "app/model/input.h"

#include "platform/log.h"
#include "app/cdp/dom.h"
#include "app/cdp/page.h"
#include "app/model/elements.h"
#include "app/scripts/agentscripts.h"

#include <thread>

using platform::JSON;

namespace {

// A drag moves the pointer in this many steps, as a hand does, so that the
// page sees it travel (and a pointer-driven drag follows).
constexpr int dragSteps = 6;
// How long a page may take to begin an HTML drag once the pointer moves.
constexpr double dragStartSeconds = 1;
// The wheel's scrolling glides for a few frames; it has come to rest when two
// looks a few frames apart agree. A wheel that moves nothing within a moment
// has been taken by the page (or nothing could move).
constexpr double scrollSeconds = 3;
constexpr double scrollStartSeconds = 0.5;
constexpr auto scrollLookInterval = std::chrono::milliseconds(40);
constexpr double positionSeconds = 10;

Point between(Point from, Point to, double fraction)
{
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

} // namespace

std::string focusedSessionOf(Browser& browser, const PageRecord& page)
{
    std::string session = sessionOf(browser, page.pageId);
    if (noteFocusEmulated(browser, page.pageId, session))
        cdp::emulateFocus(transportOf(browser), session);
    return session;
}

KeyPress keyNamed(const std::string& name)
{
    try {
        return cdp::keyPressFor(name);
    } catch (const cdp::UnknownKey& error) {
        throw ToolError(error.what());
    }
}

void clickAt(Browser& browser, const PageRecord& page, Point point)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::clickAt(transportOf(browser), session, point.x, point.y);
}

void movePointerTo(Browser& browser, const PageRecord& page, Point point)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::movePointer(transportOf(browser), session, point);
}

void pressKey(Browser& browser, const PageRecord& page, const KeyPress& press)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::pressKey(transportOf(browser), session, press);
}

void insertText(Browser& browser, const PageRecord& page, const std::string& text)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::insertText(transportOf(browser), session, text);
}

bool drag(Browser& browser, const PageRecord& page, Point from, Point to, bool htmlDrag)
{
    cdp::Transport& transport = transportOf(browser);
    std::string session = focusedSessionOf(browser, page);
    bool dropped = false;
    if (htmlDrag) {
        clearDraggedData(browser, page.pageId);
        cdp::interceptDrags(transport, session, true);
    }
    try {
        cdp::movePointer(transport, session, from);
        cdp::pressPointer(transport, session, from);
        for (int step = 1; step <= dragSteps; ++step)
            cdp::movePointer(transport, session, between(from, to, static_cast<double>(step) / dragSteps), true);
        JSON data;
        if (htmlDrag) {
            browser.changes.waitUntil([&] {
                std::optional<PageRecord> current = browser.model.page(page.pageId);
                return !current || !current->draggedData.is_null();
            }, cdp::after(dragStartSeconds));
            if (std::optional<PageRecord> current = browser.model.page(page.pageId))
                data = current->draggedData;
        }
        if (!data.is_null()) {
            for (const char* type : {"dragEnter", "dragOver", "drop"})
                cdp::dispatchDragEvent(transport, session, type, to, data);
            dropped = true;
        }
        cdp::releasePointer(transport, session, to);
    } catch (...) {
        if (htmlDrag) {
            try {
                cdp::interceptDrags(transport, session, false);
            } catch (const cdp::Error&) {
            }
        }
        throw;
    }
    // The person's own drags in this page must reach the desktop again.
    if (htmlDrag)
        cdp::interceptDrags(transport, session, false);
    clearDraggedData(browser, page.pageId);
    return dropped;
}

void turnWheel(Browser& browser, const PageRecord& page, Point at, double deltaX, double deltaY)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::turnWheel(transportOf(browser), session, at, deltaX, deltaY);
}

JSON scrollAtRest(Browser& browser, const PageRecord& page, bool withRoom)
{
    auto position = [&] {
        return runPageScript(browser, page, [](int64_t) { return scrollPositionScript(); }, cdp::after(positionSeconds));
    };
    JSON rest = position();
    if (!withRoom)
        return rest;
    cdp::Deadline giveUp = cdp::after(scrollSeconds);
    cdp::Deadline startBy = cdp::after(scrollStartSeconds);
    for (;;) {
        std::this_thread::sleep_for(scrollLookInterval);
        JSON now = position();
        bool moved = now.value("moved", false);
        bool settled = (moved && now == rest) || (!moved && cdp::Clock::now() >= startBy) || cdp::Clock::now() >= giveUp;
        rest = now;
        if (settled)
            return rest;
    }
}

void chooseFiles(Browser& browser, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths)
{
    cdp::setFileInputFiles(transportOf(browser), sessionId, objectId, paths);
}

void settleDialog(Browser& browser, const std::string& pageId, bool accept, const std::optional<std::string>& promptText)
{
    std::string session = sessionOf(browser, pageId);
    auto closed = [&] {
        browser.model.dialogClosed(pageId);
        transportOf(browser).dialogClosed(session);
    };
    try {
        cdp::handleJavaScriptDialog(transportOf(browser), session, accept, promptText);
    } catch (const cdp::Error& error) {
        // The browser has no such dialog (it went away meanwhile): the page
        // must not go on answering a dialog that is not there.
        if (error.failure != cdp::Failure::refused)
            throw;
        closed();
        throw ToolError("the dialog of page " + pageId + " had already closed: " + error.what());
    }
    closed();
}
