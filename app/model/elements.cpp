/*
 * Runs the app's page scripts against a page or one of its elements, and keeps an element alive in
 * the browser as a remote object while a tool acts on it. The target's ID picks the frame, and the
 * frame's session carries the script; describeElement turns the answer into an ElementState and
 * moves a subframe's box into the top viewport's coordinates. holdElement relies on
 * describeElement to turn a selector into an ID, and what it returns is what callOnElement needs
 * for its call.
 */
#include "app/model/elements.h"

#include "app/cdp/page.h"
#include "app/cdp/runtime.h"
#include "app/model/evaluation.h"

#include <atomic>

using platform::JSON;

namespace {

std::string errorText(const JSON& error)
{
    return error.is_string() ? error.get<std::string>() : platform::writeJSON(error);
}

double number(const JSON& object, const char* name)
{
    // A member that is missing, null or text counts as 0, so an incomplete box gives zeros instead
    // of a JSON type error.
    auto member = object.find(name);
    return member != object.end() && member->is_number() ? member->get<double>() : 0;
}

std::string newElementObjectGroup()
{
    // Atomic, so that elements held at once from different threads get different groups; under a
    // shared name, releasing one would let go of the other's object.
    static std::atomic<unsigned long> counter {0};
    return "corvane-element-" + std::to_string(++counter);
}

} // namespace

JSON runPageScript(Browser& browser, const PageRecord& page, const PageScript& script, cdp::Deadline deadline)
{
    return runScriptInFrame(browser, page, mainFrameOf(browser, page), script, deadline);
}

JSON runElementScript(Browser& browser, const PageRecord& page, const ElementTarget& target, const PageScript& script, cdp::Deadline deadline)
{
    return runScriptInFrame(browser, page, frameOfElement(browser, page, target.elementId), script, deadline);
}

ElementState describeElement(Browser& browser, const PageRecord& page, const ElementTarget& target, bool scroll, cdp::Deadline deadline)
{
    ScriptFrame frame = frameOfElement(browser, page, target.elementId);
    JSON described = runScriptInFrame(browser, page, frame, [&](int64_t first) { return describeElementScript(target, scroll, first); }, deadline);
    ElementState state;
    state.element = described.value("element", JSON::object());
    JSON box = state.element.value("box", JSON::object());
    state.box = {number(box, "x"), number(box, "y"), number(box, "width"), number(box, "height")};
    state.visible = described.value("visible", false);
    state.inViewport = described.value("inViewport", false);
    state.coveredBy = described.value("coveredBy", "");
    state.pressesSeen = described.value("pressesSeen", int64_t(0));
    // An empty frame ID means the main frame, whose box is in the top viewport's coordinates
    // already.
    if (!frame.frameId.empty()) {
        // The frame's script tells its own viewport; the pointer goes to the top one.
        cdp::Point origin = frameOrigin(browser, page, frame.frameId);
        state.box.x += origin.x;
        state.box.y += origin.y;
        // The element's JSON carries its own copy of the box, rewritten here so that it agrees
        // with state.box.
        state.element["box"] = {{"x", state.box.x}, {"y", state.box.y}, {"width", state.box.width}, {"height", state.box.height}};
        cdp::LayoutMetrics metrics = cdp::layoutMetrics(transportOf(browser), sessionOf(browser, page.pageId));
        double x = state.box.x + state.box.width / 2;
        double y = state.box.y + state.box.height / 2;
        // The centre must be in view in both viewports. With a frame at x 300, a box at 700 in it
        // and 200 wide has its centre at 300 + 700 + 100 = 1100, outside a top viewport 1000 wide
        // even when the frame itself shows it.
        state.inViewport = state.inViewport && x >= 0 && y >= 0 && x < metrics.viewport.width && y < metrics.viewport.height;
    }
    return state;
}

JSON elementSummary(const ElementState& state)
{
    return {
        {"id", state.element.value("id", "")},
        {"role", state.element.value("role", "")},
        {"name", state.element.value("name", "")},
    };
}

HeldElement holdElement(Browser& browser, const PageRecord& page, const ElementTarget& target, cdp::Deadline deadline)
{
    // A selector is first turned into the element's ID by a script that
    // reports the page's numbering, so that a number given out here is known.
    ElementTarget byId = target;
    if (target.elementId.empty()) {
        ElementState state = describeElement(browser, page, target, false, deadline);
        byId = {state.element.value("id", ""), ""};
    }
    cdp::Transport& transport = transportOf(browser);
    ScriptFrame frame = frameOfElement(browser, page, byId.elementId);
    std::string sessionId = frame.sessionId;
    std::string group = newElementObjectGroup();
    // The pointer is null, but a shared_ptr still runs its deleter when the last copy goes. It is
    // made before the evaluation, so the group is released as well when a later step throws. The
    // transport is captured by reference and must outlive every copy of the HeldElement.
    auto keeper = std::shared_ptr<void>(nullptr, [&transport, sessionId, group](void*) {
        try {
            cdp::releaseObjectGroup(transport, sessionId, group);
        } catch (const cdp::Error&) {
            // The page or the browser has gone, and the object with it.
        }
    });
    JSON object = evaluateObjectInFrame(browser, page, frame, appWorld, elementScript(byId, nextElementNumber(browser, page)), group, deadline);
    // A plain value in place of an object is the script's error; the fixed text serves when the
    // answer has no value at all.
    if (!object.contains("objectId") || !object["objectId"].is_string()) {
        JSON error = object.value("value", JSON("the element could not be found; take a new snapshot"));
        throw ToolError(errorText(error));
    }
    return {byId.elementId, sessionId, object["objectId"].get<std::string>(), std::move(keeper)};
}

JSON callOnElement(Browser& browser, const HeldElement& element, const std::string& functionDeclaration, cdp::Deadline deadline)
{
    cdp::Outcome outcome = cdp::callFunctionOn(transportOf(browser), element.sessionId, element.objectId, functionDeclaration, deadline);
    if (outcome.exceptionDetails)
        throw ToolError(exceptionMessage(*outcome.exceptionDetails));
    // A function that returns undefined leaves no value member, which becomes null here.
    return outcome.result.value("value", JSON());
}
