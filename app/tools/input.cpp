/*
 * Drives the pointer, keyboard and wheel tools. Each call sets its load deadline, resolves the
 * page, and finds the element or point that the input goes to. The input is then sent inside
 * carryOut, or by clickElement, which yields the consequences that the answer reports. What the
 * answer says of the element is read before the input, since the input may take the page away.
 * Scripts that follow a wait address the element by the id found, so that each step concerns the
 * same element.
 */
#include "app/tools/input.h"

#include "platform/log.h"
#include "app/tools/acting.h"
#include "app/tools/answers.h"

using platform::JSON;

JSON answerClick(AppContext& app, const JSON& arguments)
{
    // The deadline starts before the wait for the element, so a slow element leaves less time for
    // the load that the click may begin.
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(app.browser, page, elementTarget(arguments), {}, cdp::after(actionabilitySeconds));
    return actionAnswer(app.browser, element, clickElement(app, page, element, loadBy));
}

// Unlike click, this waits for no element to become ready: it presses whatever is at the point
// when the call comes.
JSON answerClickAt(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    double x = *numberArgument(arguments, "x");
    double y = *numberArgument(arguments, "y");
    // The element is named before the click, which may take the page away.
    JSON hit = runStep(browser, page, [&](int64_t first) { return elementAtPointScript(x, y, first); });
    // The aim stays empty when the point hits no element. Otherwise it holds the element's id and
    // the number of presses seen so far, which has to be read before the click adds to it.
    PressAim aim;
    if (hit.value("element", JSON()).is_object())
        aim = {hit["element"].value("id", ""), hit.value("pressesSeen", int64_t(0))};
    Press press;
    Consequences consequences = carryOut(browser, page, [&] { press = clickAt(browser, page, {x, y}, aim); }, loadBy);
    confirmPressIfInPlace(browser, page, press, consequences);
    JSON answer = {{"ok", true}, {"element", hit.value("element", JSON())}};
    addConsequences(browser, answer, consequences);
    return answer;
}

JSON answerHover(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    // A disabled element can be hovered too, so only that condition is dropped; the pointer goes
    // to the centre, where the element has to be reachable.
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false}, cdp::after(actionabilitySeconds));
    // Hover, focus and scroll hand quietReactionSeconds to carryOut, while click_at, press_key and
    // drag keep its default.
    Consequences consequences = carryOut(browser, page, [&] { movePointerTo(browser, page, centreOf(element)); }, loadBy, quietReactionSeconds);
    return actionAnswer(browser, element, consequences);
}

JSON answerFocus(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    // The focus is given by script, so cover and movement don't matter. A disabled element is let
    // through as well, to get the plain refusal below instead of waiting out the time.
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false, .uncovered = false, .still = false}, cdp::after(actionabilitySeconds));
    focusedSessionOf(browser, page);
    JSON focused;
    Consequences consequences = carryOut(browser, page, [&] {
        focused = runElementStep(browser, page, byId(element), [&](int64_t first) { return focusScript(byId(element), first); });
    }, loadBy, quietReactionSeconds);
    // A dialog opened by a focus listener can hold up the script's answer, so a missing "focused"
    // proves nothing then.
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
    KeyPress press = keyNamed(key);
    // Keys go where the page's focus is, in the background too; the answer
    // names the element that had it.
    focusedSessionOf(browser, page);
    // Naming it is for the agent's sake: a page that cannot say still gets the key.
    JSON focused = JSON::object();
    try {
        focused = runStep(browser, page, [](int64_t first) { return focusedElementScript(first); });
    } catch (const std::exception& error) {
        logMessage(std::string("the element with the focus is not known: ") + error.what());
    }
    Consequences consequences = carryOut(browser, page, [&] { pressKey(browser, page, press); }, loadBy);
    // If the script above failed, focused is still the empty object and the element falls back to
    // an empty JSON value.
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
    // A named element wins: x and y are then ignored. Without one both are needed, so x alone is
    // refused.
    bool toElement = !destinationTarget.elementId.empty() || !destinationTarget.selector.empty();
    if (!toElement && !(x && y))
        throw ToolError("drag needs a destination: targetElementId or targetSelector, or both x and y");

    ElementState source = waitUntilActionable(browser, page, elementTarget(arguments), {.enabled = false}, cdp::after(actionabilitySeconds));
    std::optional<ElementState> destination;
    // The zeros never serve as a destination: without an element both coordinates are present, and
    // with one the point is replaced by its centre.
    Point to {x.value_or(0), y.value_or(0)};
    if (!toElement) // a point outside the view is refused, as for click_at
        runStep(browser, page, [&](int64_t first) { return elementAtPointScript(to.x, to.y, first); });
    if (toElement) {
        destination = describeElement(browser, page, destinationTarget, false, cdp::after(actionabilitySeconds));
        // The first description leaves the view as it is, and only a destination outside it is
        // brought in. That can shift the source, so the source is described afresh; its old centre
        // would put the press in the wrong place. If the source is now outside the view, the drag
        // is refused before any button goes down.
        if (!destination->inViewport) {
            // Both must be in view together, as for a hand on a mouse.
            destination = describeElement(browser, page, byId(*destination), true, cdp::after(actionabilitySeconds));
            source = describeElement(browser, page, byId(source), false, cdp::after(actionabilitySeconds));
            if (!source.inViewport)
                throw ToolError(source.element.value("id", "") + " and " + destination->element.value("id", "") + " do not fit in the view together");
        }
        // Checked on the latest description, after any scrolling. The destination only has to be
        // visible and, unlike the source, is not waited for until it is actionable.
        if (!destination->visible)
            throw ToolError(destination->element.value("id", "") + " is not visible");
        to = centreOf(*destination);
    }
    // Asked before the press, because drag needs to know from the start whether the page declares
    // the source draggable.
    bool declaredDraggable = runElementStep(browser, page, byId(source), [&](int64_t first) { return draggableScript(byId(source), first); }).value("draggable", false);
    Drag dragged;
    Consequences consequences = carryOut(browser, page, [&] { dragged = drag(browser, page, centreOf(source), to, declaredDraggable, aimAt(source)); }, loadBy);
    confirmPressIfInPlace(browser, page, dragged.press, consequences);
    JSON answer = actionAnswer(browser, source, consequences);
    // The answer names the destination in the form it was given: an element as "target", a point
    // as "to".
    if (destination)
        answer["target"] = elementSummary(*destination);
    else
        answer["to"] = {{"x", to.x}, {"y", to.y}};
    answer["dragAndDrop"] = dragged.dropped;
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
        // From here on the script goes by the id, so a selector that has come to match something
        // else cannot move the wheel to another element.
        target = byId(*element);
    }
    // The script turns direction and amount into a point and two deltas. A missing amount is
    // passed on as missing, and with no element named the target is empty.
    JSON wheel = runElementStep(browser, page, target, [&](int64_t first) { return scrollPrepareScript(target, direction, amount, first); });
    Consequences consequences = carryOut(browser, page, [&] {
        turnWheel(browser, page, {wheel.value("x", 0.0), wheel.value("y", 0.0)}, wheel.value("deltaX", 0.0), wheel.value("deltaY", 0.0));
    }, loadBy, quietReactionSeconds);
    JSON answer = {{"ok", true}};
    // The position is read only while the same page is there and free to answer; otherwise
    // scrollX, scrollY and moved are left out.
    if (!consequences.dialog && !consequences.navigated && !consequences.closed) {
        // A room of 0 passes false, telling scrollAtRest that there was nowhere left to scroll; a
        // room of 300 passes true.
        JSON rest = scrollAtRest(browser, page, wheel.value("room", 0) > 0);
        answer["scrollX"] = rest.value("scrollX", 0);
        answer["scrollY"] = rest.value("scrollY", 0);
        answer["moved"] = rest.value("moved", false);
    }
    if (element)
        answer["element"] = elementSummary(*element);
    addConsequences(browser, answer, consequences);
    return answer;
}
