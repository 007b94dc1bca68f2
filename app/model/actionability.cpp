#include "app/model/actionability.h"

#include <algorithm>
#include <thread>

using platform::JSON;

namespace {

// The second look comes a frame after the first, to see that the element
// stands still; later ones about every third frame.
constexpr auto frameInterval = std::chrono::milliseconds(17);
constexpr auto askingInterval = std::chrono::milliseconds(50);

bool hasState(const ElementState& state, const char* name)
{
    JSON states = state.element.value("states", JSON::array());
    return std::find(states.begin(), states.end(), JSON(name)) != states.end();
}

std::string idOf(const ElementState& state)
{
    return state.element.value("id", "the element");
}

// Why the element is not ready yet, or nothing when it is.
std::string whyNotReady(const ElementState& state, const ElementState* before, const Readiness& readiness)
{
    if (!state.visible)
        return idOf(state) + " is not visible";
    if (!state.inViewport)
        return idOf(state) + " could not be scrolled into view";
    if (readiness.enabled && hasState(state, "disabled"))
        return idOf(state) + " is disabled";
    if (readiness.still && (!before || before->box != state.box))
        return idOf(state) + " keeps moving";
    if (readiness.uncovered && !state.coveredBy.empty())
        return idOf(state) + " is covered by " + state.coveredBy;
    return {};
}

} // namespace

ElementState waitUntilActionable(Browser& browser, const PageRecord& page, const ElementTarget& target, const Readiness& readiness, cdp::Deadline deadline)
{
    // Once the element is known, it is asked for by its ID: a selector could
    // match another element meanwhile.
    ElementTarget asked = target;
    std::optional<ElementState> before;
    for (;;) {
        ElementState state;
        try {
            state = describeElement(browser, page, asked, true, cdp::after(cdp::commandSeconds));
        } catch (const ToolError&) {
            // A selector may match once the page has made the element.
            if (!asked.elementId.empty() || cdp::Clock::now() >= deadline || pageIsGone(browser, page.pageId))
                throw;
            std::this_thread::sleep_for(askingInterval);
            continue;
        }
        asked = {state.element.value("id", ""), ""};
        std::string problem = whyNotReady(state, before ? &*before : nullptr, readiness);
        if (problem.empty())
            return state;
        // The first look always asks again, to see that the element stands still.
        if (before && cdp::Clock::now() >= deadline)
            throw ToolError(problem);
        if (cdp::Clock::now() < deadline)
            std::this_thread::sleep_for(before ? askingInterval : frameInterval);
        before = state;
    }
}

JSON runWhenReady(Browser& browser, const PageRecord& page, const ElementTarget& target, const ElementStep& step, cdp::Deadline deadline)
{
    ElementTarget asked = target;
    for (;;) {
        JSON value;
        try {
            value = runElementScript(browser, page, asked, [&](int64_t first) { return step(asked, first); }, cdp::after(cdp::commandSeconds));
        } catch (const ToolError&) {
            if (!asked.elementId.empty() || cdp::Clock::now() >= deadline || pageIsGone(browser, page.pageId))
                throw;
            std::this_thread::sleep_for(askingInterval);
            continue;
        }
        if (!value.contains("notReady"))
            return value;
        if (cdp::Clock::now() >= deadline)
            throw ToolError(value.value("notReady", std::string("the element is not ready")));
        asked = {value.value("element", JSON::object()).value("id", ""), ""};
        std::this_thread::sleep_for(askingInterval);
    }
}

cdp::Point centreOf(const ElementState& state)
{
    return {state.box.x + state.box.width / 2, state.box.y + state.box.height / 2};
}
