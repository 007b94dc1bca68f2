#include "app/tools/input.h"

#include "app/applog.h"
#include "app/cdp/input.h"
#include "app/tools/acting.h"
#include "app/tools/answers.h"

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

struct Session {
    cdp::Transport& transport;
    std::string id;
};

// The page's session, with the page behaving as focused (for key and focus
// events in a page in the background).
Session focusedSession(Browser& browser, const PageRecord& page)
{
    return {transportOf(browser), focusedSessionOf(browser, page)};
}

cdp::Point between(cdp::Point from, cdp::Point to, double fraction)
{
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

// Press, move in steps, release. When the page begins an HTML drag (the
// browser holds it for the app), it is carried to the point and dropped
// there with the data the page gave it.
bool dragPointer(Browser& browser, const PageRecord& page, const Session& session, cdp::Point from, cdp::Point to, bool htmlDrag)
{
    bool dropped = false;
    if (htmlDrag) {
        clearDraggedData(browser, page.pageId);
        cdp::interceptDrags(session.transport, session.id, true);
    }
    try {
        cdp::movePointer(session.transport, session.id, from);
        cdp::pressPointer(session.transport, session.id, from);
        for (int step = 1; step <= dragSteps; ++step)
            cdp::movePointer(session.transport, session.id, between(from, to, static_cast<double>(step) / dragSteps), true);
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
                cdp::dispatchDragEvent(session.transport, session.id, type, to, data);
            dropped = true;
        }
        cdp::releasePointer(session.transport, session.id, to);
    } catch (...) {
        if (htmlDrag) {
            try {
                cdp::interceptDrags(session.transport, session.id, false);
            } catch (const cdp::Error&) {
            }
        }
        throw;
    }
    // The person's own drags in this page must reach the desktop again.
    if (htmlDrag)
        cdp::interceptDrags(session.transport, session.id, false);
    clearDraggedData(browser, page.pageId);
    return dropped;
}

} // namespace

JSON answerClick(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(app.browser, page, elementTarget(arguments), {}, cdp::after(actionabilitySeconds));
    return actionAnswer(app.browser, element, clickElement(app, page, element, loadBy));
}

JSON answerClickAt(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    double x = *numberArgument(arguments, "x");
    double y = *numberArgument(arguments, "y");
    // The element is named before the click, which may take the page away.
    JSON hit = runStep(browser, page, [&](int64_t first) { return elementAtPointScript(x, y, first); });
    Session session = focusedSession(browser, page);
    Consequences consequences = carryOut(browser, page, [&] { cdp::clickAt(session.transport, session.id, x, y); }, loadBy);
    JSON answer = {{"ok", true}, {"element", hit.value("element", JSON())}};
    addConsequences(browser, answer, consequences);
    return answer;
}

JSON answerHover(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false}, cdp::after(actionabilitySeconds));
    Session session = focusedSession(browser, page);
    Consequences consequences = carryOut(browser, page, [&] { cdp::movePointer(session.transport, session.id, centreOf(element)); }, loadBy, quietReactionSeconds);
    return actionAnswer(browser, element, consequences);
}

JSON answerFocus(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false, .uncovered = false, .still = false}, cdp::after(actionabilitySeconds));
    focusedSession(browser, page);
    JSON focused;
    Consequences consequences = carryOut(browser, page, [&] {
        focused = runStep(browser, page, [&](int64_t first) { return focusScript(byId(element), first); });
    }, loadBy, quietReactionSeconds);
    if (!consequences.dialog && !focused.value("focused", false))
        throw ToolError(element.element.value("id", "the element") + " cannot take the focus: it is not focusable, or hidden or disabled");
    return actionAnswer(browser, element, consequences);
}

JSON answerPressKey(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::string key = *stringArgument(arguments, "key");
    cdp::KeyPress press;
    try {
        press = cdp::keyPressFor(key);
    } catch (const cdp::UnknownKey& error) {
        throw ToolError(error.what());
    }
    // Keys go where the page's focus is, in the background too; the answer
    // names the element that had it.
    Session session = focusedSession(browser, page);
    // Naming it is for the agent's sake: a page that cannot say still gets the key.
    JSON focused = JSON::object();
    try {
        focused = runStep(browser, page, [](int64_t first) { return focusedElementScript(first); });
    } catch (const std::exception& error) {
        logMessage(std::string("the element with the focus is not known: ") + error.what());
    }
    Consequences consequences = carryOut(browser, page, [&] { cdp::pressKey(session.transport, session.id, press); }, loadBy);
    JSON answer = {{"ok", true}, {"key", key}, {"element", focused.value("element", JSON())}};
    addConsequences(browser, answer, consequences);
    return answer;
}

JSON answerDrag(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    ElementTarget destinationTarget = elementTarget(arguments, "targetElementId", "targetSelector");
    std::optional<double> x = numberArgument(arguments, "x");
    std::optional<double> y = numberArgument(arguments, "y");
    bool toElement = !destinationTarget.elementId.empty() || !destinationTarget.selector.empty();
    if (!toElement && !(x && y))
        throw ToolError("drag needs a destination: targetElementId or targetSelector, or both x and y");

    ElementState source = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false}, cdp::after(actionabilitySeconds));
    std::optional<ElementState> destination;
    cdp::Point to {x.value_or(0), y.value_or(0)};
    if (!toElement) // a point outside the view is refused, as for click_at
        runStep(browser, page, [&](int64_t first) { return elementAtPointScript(to.x, to.y, first); });
    if (toElement) {
        destination = describeElement(browser, page, destinationTarget, false, cdp::after(actionabilitySeconds));
        if (!destination->inViewport) {
            // Both must be in view together, as for a hand on a mouse.
            destination = describeElement(browser, page, byId(*destination), true, cdp::after(actionabilitySeconds));
            source = describeElement(browser, page, byId(source), false, cdp::after(actionabilitySeconds));
            if (!source.inViewport)
                throw ToolError(source.element.value("id", "") + " and " + destination->element.value("id", "") + " do not fit in the view together");
        }
        if (!destination->visible)
            throw ToolError(destination->element.value("id", "") + " is not visible");
        to = centreOf(*destination);
    }
    bool htmlDrag = runStep(browser, page, [&](int64_t first) { return draggableScript(byId(source), first); }).value("draggable", false);
    Session session = focusedSession(browser, page);
    bool dropped = false;
    Consequences consequences = carryOut(browser, page, [&] { dropped = dragPointer(browser, page, session, centreOf(source), to, htmlDrag); }, loadBy);
    JSON answer = actionAnswer(browser, source, consequences);
    if (destination)
        answer["target"] = elementSummary(*destination);
    else
        answer["to"] = {{"x", to.x}, {"y", to.y}};
    answer["dragAndDrop"] = dropped;
    return answer;
}

JSON answerScroll(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::string direction = stringArgument(arguments, "direction").value_or("down");
    std::optional<double> amount = numberArgument(arguments, "amount");
    ElementTarget target = elementTarget(arguments);
    std::optional<ElementState> element;
    if (!target.elementId.empty() || !target.selector.empty()) {
        // The wheel turns over the element, so nothing may cover it.
        element = waitUntilActionable(browser, page, target, {.enabled = false}, cdp::after(actionabilitySeconds));
        target = byId(*element);
    }
    JSON wheel = runStep(browser, page, [&](int64_t first) { return scrollPrepareScript(target, direction, amount, first); });
    Session session = focusedSession(browser, page);
    Consequences consequences = carryOut(browser, page, [&] {
        cdp::turnWheel(session.transport, session.id, {wheel.value("x", 0.0), wheel.value("y", 0.0)}, wheel.value("deltaX", 0.0), wheel.value("deltaY", 0.0));
    }, loadBy, quietReactionSeconds);
    JSON answer = {{"ok", true}};
    if (!consequences.dialog && !consequences.navigated && !consequences.closed) {
        auto position = [&] { return runStep(browser, page, [](int64_t) { return scrollPositionScript(); }); };
        JSON rest = position();
        if (wheel.value("room", 0) > 0) {
            cdp::Deadline giveUp = cdp::after(scrollSeconds);
            cdp::Deadline startBy = cdp::after(scrollStartSeconds);
            for (;;) {
                std::this_thread::sleep_for(scrollLookInterval);
                JSON now = position();
                bool moved = now.value("moved", false);
                if ((moved && now == rest) || (!moved && cdp::Clock::now() >= startBy) || cdp::Clock::now() >= giveUp) {
                    rest = now;
                    break;
                }
                rest = now;
            }
        }
        answer["scrollX"] = rest.value("scrollX", 0);
        answer["scrollY"] = rest.value("scrollY", 0);
        answer["moved"] = rest.value("moved", false);
    }
    if (element)
        answer["element"] = elementSummary(*element);
    addConsequences(browser, answer, consequences);
    return answer;
}
