/*
 * Small steps shared by tools that act on a page: naming an element, running a script on it,
 * pressing it and building the answer. A click runs inside carryOut, which reports its
 * consequences; these decide whether the press is still confirmed in the page, and can then be
 * added to the answer.
 */
#include "app/tools/acting.h"

#include "app/tools/answers.h"

using platform::JSON;

namespace {

constexpr double stepSeconds = 10;

} // namespace

ElementTarget elementTarget(const JSON& arguments, const char* idName, const char* selectorName)
{
    // A missing argument becomes an empty string; whether both may be empty is not checked here.
    return {stringArgument(arguments, idName).value_or(""), stringArgument(arguments, selectorName).value_or("")};
}

ElementTarget byId(const ElementState& state)
{
    return {state.element.value("id", ""), ""};
}

JSON runStep(Browser& browser, const PageRecord& page, const PageScript& script)
{
    // The deadline is computed at each call, so every step gets its own ten seconds.
    return runPageScript(browser, page, script, cdp::after(stepSeconds));
}

JSON runElementStep(Browser& browser, const PageRecord& page, const ElementTarget& target, const PageScript& script)
{
    return runElementScript(browser, page, target, script, cdp::after(stepSeconds));
}

JSON actionAnswer(Browser& browser, const ElementState& element, const Consequences& consequences)
{
    return actionAnswer(browser, elementSummary(element), consequences);
}

JSON actionAnswer(Browser& browser, const JSON& summary, const Consequences& consequences)
{
    JSON answer = {{"ok", true}, {"element", summary}};
    addConsequences(browser, answer, consequences);
    return answer;
}

PressAim aimAt(const ElementState& element)
{
    return {element.element.value("id", ""), element.pressesSeen};
}

void confirmPressIfInPlace(Browser& browser, const PageRecord& page, const Press& press, const Consequences& consequences)
{
    // Each of these four consequences rules out asking the page about the press.
    if (!consequences.dialog && !consequences.navigated && !consequences.closed && !consequences.crashed)
        confirmPress(browser, page, press);
}

Consequences clickElement(AppContext& app, const PageRecord& page, const ElementState& element, cdp::Deadline loadDeadline)
{
    Press press;
    // The press is filled in by the action while carryOut runs, so it can be read only after that
    // call returns.
    Consequences consequences = carryOut(app.browser, page, [&] { press = clickAt(app.browser, page, centreOf(element), aimAt(element)); }, loadDeadline);
    confirmPressIfInPlace(app.browser, page, press, consequences);
    return consequences;
}
