#include "app/model/input.h"

#include "platform/log.h"
#include "app/cdp/dom.h"
#include "app/cdp/page.h"
#include "app/cdp/runtime.h"
#include "app/model/elements.h"
#include "app/model/evaluation.h"
#include "app/model/frames.h"
#include "app/model/offscreen.h"
#include "app/model/pagescripts.h"
#include "app/scripts/agentscripts.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <shared_mutex>
#include <thread>

using platform::JSON;

namespace {

// A drag moves the pointer in steps a frame apart, as a hand does, so that the
// page sees it travel (and a pointer-driven drag follows); the first steps
// start it. Over the target it rests a while, still moving a little, since
// sortable lists reorder on the events that come there and ignore some of
// them right after each reorder.
constexpr int pathSteps = 12;
constexpr int startSteps = 2;
constexpr auto stepInterval = std::chrono::milliseconds(16);
constexpr int restSteps = 5;
constexpr auto restInterval = std::chrono::milliseconds(40);
// How long a page may take to begin an HTML drag once the pointer moves: an
// element marked draggable surely does; any other only if its page makes it
// draggable as the button goes down, which it has done by then.
constexpr double dragStartSeconds = 1;
constexpr double undeclaredDragStartSeconds = 0.15;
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

namespace {

// With a screen, the browser brings a page's window forward and gives it the
// focus on every pointer press sent to the page, minimised or not (the press
// focuses the page's view, which activates its window), unless the window is
// off the screen (offscreen.h); so a click in a hidden page whose window could
// not be taken off it, or in a shown page whose window is not in front, is
// made of the page's own events, and the person's window stays in front.
bool pressWouldShow(Browser& browser, const PageRecord& page)
{
    if (browser.headless)
        return false;
    // As the page is now: a page shown meanwhile has its window back.
    PageRecord now = browser.model.page(page.pageId).value_or(page);
    if (now.hidden)
        return !now.withdrawnWindow;
    // A shown page whose window is not in front would be brought forward.
    return !inFrontOfThePerson(browser, now);
}

// "the press at (120.5, 40)", as the page scripts name a press.
std::string pressPlace(Point point)
{
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::round(value * 10) / 10);
        return std::string(text);
    };
    return "the press at (" + number(point.x) + ", " + number(point.y) + ")";
}

// A press made of the page's own events, in the frame where the point
// falls: the main frame's world carries it into frames of its origin, and
// hands it to the world of a frame of another origin, with the point in
// that frame's viewport. A press that would miss its aim is refused before
// any event; without dispatch, it is only judged.
void scriptedPress(Browser& browser, const PageRecord& page, Point point, const PressAim& aim, bool dispatch)
{
    ScriptFrame aimedFrame = aim.elementId.empty() ? ScriptFrame {} : frameOfElement(browser, page, aim.elementId);
    ScriptFrame frame = mainFrameOf(browser, page);
    ScriptedPress press {.x = point.x, .y = point.y, .atX = point.x, .atY = point.y, .expectedId = aim.elementId, .dispatch = dispatch};
    for (int depth = 0;; ++depth) {
        press.expectedHere = !aim.elementId.empty() && frame.frameId == aimedFrame.frameId;
        JSON answer = runScriptInFrame(browser, page, frame, [&](int64_t first) { return scriptedPressScript(press, first); }, cdp::after(positionSeconds), true);
        JSON descend = answer.value("descend", JSON());
        if (!descend.is_object())
            return;
        std::optional<ScriptFrame> inner;
        if (depth < deepestFrame)
            inner = frameInSlot(browser, page, frame, descend.value("slot", -1), cdp::after(positionSeconds));
        if (!inner)
            throw ToolError(pressPlace(point) + " fell in a frame that shows no document" + (aim.elementId.empty() ? "" : ", not on " + aim.elementId));
        frame = *inner;
        press.x = descend.value("x", 0.0);
        press.y = descend.value("y", 0.0);
        press.reached = answer.value("reached", false);
    }
}

// The rest of a drag's path from the step given, a frame apart, and the rest
// over the target, as a hand does, still moving a little.
void followDragPath(Point from, Point to, int firstStep, const std::function<void(Point)>& moveTo)
{
    for (int step = firstStep; step <= pathSteps; ++step) {
        moveTo(between(from, to, static_cast<double>(step) / pathSteps));
        std::this_thread::sleep_for(stepInterval);
    }
    for (int look = 0; look < restSteps; ++look) {
        std::this_thread::sleep_for(restInterval);
        moveTo(to);
    }
}

} // namespace

Press clickAt(Browser& browser, const PageRecord& page, Point point, const PressAim& aim)
{
    std::string session = focusedSessionOf(browser, page);
    std::shared_lock pressing(browser.pressesAndShows);
    if (pressWouldShow(browser, page)) {
        scriptedPress(browser, page, point, aim, true);
        return {point, aim, false};
    }
    cdp::clickAt(transportOf(browser), session, point.x, point.y);
    return {point, aim, true};
}

void confirmPress(Browser& browser, const PageRecord& page, const Press& press)
{
    if (!press.browserMade || press.aim.elementId.empty())
        return;
    runElementScript(browser, page, {press.aim.elementId, ""}, [&](int64_t) {
        return pressReachedScript(press.aim.elementId, press.aim.pressesSeen, press.point.x, press.point.y);
    }, cdp::after(positionSeconds));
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

void typeText(Browser& browser, const PageRecord& page, const std::string& text)
{
    std::string session = focusedSessionOf(browser, page);
    cdp::typeText(transportOf(browser), session, text);
}

namespace {

// A drag made of the page's own events, in steps as the pointer's path, in
// the page's main world: the page's own pointer capture calls must reach it.
// The drag lives in an object that only the app holds; what it changes in
// the page is undone at the release, on every path.
bool scriptedDrag(Browser& browser, const PageRecord& page, Point from, Point to, const PressAim& aim)
{
    scriptedPress(browser, page, from, aim, false);
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    static std::atomic<unsigned long> drags {0};
    std::string group = "corvane-drag-" + std::to_string(++drags);
    auto letGo = [&] {
        try {
            cdp::releaseObjectGroup(transport, session, group);
        } catch (const cdp::Error&) {
        }
    };
    cdp::Outcome pressed = cdp::evaluate(transport, session, {.expression = scriptedDragScript(from.x, from.y), .returnByValue = false, .userGesture = true, .objectGroup = group}, cdp::after(positionSeconds));
    if (pressed.exceptionDetails || !pressed.result.contains("objectId")) {
        letGo();
        throw ToolError(pressed.exceptionDetails ? exceptionMessage(*pressed.exceptionDetails) : std::string("the drag could not start in the page"));
    }
    std::string drag = pressed.result["objectId"].get<std::string>();
    auto step = [&](const std::string& name, Point point) {
        cdp::Outcome outcome = cdp::callFunctionOn(transport, session, drag, scriptedDragStep(name, point.x, point.y), cdp::after(positionSeconds));
        if (outcome.exceptionDetails)
            throw ToolError(exceptionMessage(*outcome.exceptionDetails));
        return outcome.result.value("value", JSON()) == true;
    };
    try {
        followDragPath(from, to, 1, [&](Point point) { step("move", point); });
        bool dropped = step("release", to);
        letGo();
        return dropped;
    } catch (...) {
        // The release gives the page its own pointer capture back.
        try {
            step("release", to);
        } catch (...) {
        }
        letGo();
        throw;
    }
}

} // namespace

Drag drag(Browser& browser, const PageRecord& page, Point from, Point to, bool declaredDraggable, const PressAim& aim)
{
    std::string session = focusedSessionOf(browser, page);
    std::shared_lock pressing(browser.pressesAndShows);
    if (pressWouldShow(browser, page))
        return {scriptedDrag(browser, page, from, to, aim), {from, aim, false}};
    cdp::Transport& transport = transportOf(browser);
    // Drags are intercepted whatever the element says: a drag library may
    // make its item draggable only when the button goes down.
    clearDraggedData(browser, page.pageId);
    cdp::interceptDrags(transport, session, true);
    auto stopIntercepting = [&] {
        try {
            cdp::interceptDrags(transport, session, false);
        } catch (const cdp::Error&) {
        }
    };
    bool dropped = false;
    try {
        cdp::movePointer(transport, session, from);
        cdp::pressPointer(transport, session, from);
        // The first steps start the drag; a page that starts an HTML drag
        // tells the browser at once, which tells the app.
        Point at = from;
        for (int step = 1; step <= startSteps; ++step) {
            at = between(from, to, static_cast<double>(step) / pathSteps);
            cdp::movePointer(transport, session, at, true);
            std::this_thread::sleep_for(stepInterval);
        }
        browser.changes.waitUntil([&] {
            std::optional<PageRecord> current = browser.model.page(page.pageId);
            return !current || !current->draggedData.is_null();
        }, cdp::after(declaredDraggable ? dragStartSeconds : undeclaredDragStartSeconds));
        JSON data;
        if (std::optional<PageRecord> current = browser.model.page(page.pageId))
            data = current->draggedData;
        // An HTML drag the browser holds for the app is carried by drag
        // events; a drag the page follows with the pointer, by its moves.
        bool held = !data.is_null();
        if (held)
            cdp::dispatchDragEvent(transport, session, "dragEnter", at, data);
        auto moveTo = [&](Point point) {
            if (held)
                cdp::dispatchDragEvent(transport, session, "dragOver", point, data);
            else
                cdp::movePointer(transport, session, point, true);
        };
        followDragPath(from, to, startSteps + 1, moveTo);
        if (held) {
            cdp::dispatchDragEvent(transport, session, "drop", to, data);
            dropped = true;
        }
        cdp::releasePointer(transport, session, to);
    } catch (...) {
        stopIntercepting();
        clearDraggedData(browser, page.pageId);
        throw;
    }
    // The person's own drags in this page must reach the desktop again.
    stopIntercepting();
    clearDraggedData(browser, page.pageId);
    return {dropped, {from, aim, true}};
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
    // Only this dialog closes here: the browser tells of its closing, and of
    // the next dialog the page opens at once, as events, which may come
    // before its answer; the next dialog must stay, and hold up its page.
    uint64_t settling = browser.model.dialogOpening(pageId);
    try {
        cdp::handleJavaScriptDialog(transportOf(browser), session, accept, promptText);
    } catch (const cdp::Error& error) {
        // The browser has no such dialog (it went away meanwhile): the page
        // must not go on answering a dialog that is not there.
        if (error.failure != cdp::Failure::refused)
            throw;
        browser.model.dialogClosedIfStill(pageId, settling);
        throw ToolError("the dialog of page " + pageId + " had already closed: " + error.what());
    }
    browser.model.dialogClosedIfStill(pageId, settling);
}
