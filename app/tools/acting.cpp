#include "app/tools/acting.h"

#include "app/tools/answers.h"

using platform::JSON;

namespace {

constexpr double stepSeconds = 10;

} // namespace

ElementTarget elementTarget(const JSON& arguments, const char* idName, const char* selectorName)
{
    return {stringArgument(arguments, idName).value_or(""), stringArgument(arguments, selectorName).value_or("")};
}

ElementTarget byId(const ElementState& state)
{
    return {state.element.value("id", ""), ""};
}

JSON runStep(Browser& browser, const PageRecord& page, const PageScript& script)
{
    return runPageScript(browser, page, script, cdp::after(stepSeconds));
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

std::string focusedSessionOf(Browser& browser, const PageRecord& page)
{
    std::string session = sessionOf(browser, page.pageId);
    if (noteFocusEmulated(browser, page.pageId, session))
        cdp::emulateFocus(transportOf(browser), session);
    return session;
}

Consequences clickElement(AppContext& app, const PageRecord& page, const ElementState& element, cdp::Deadline loadDeadline)
{
    cdp::Transport& transport = transportOf(app.browser);
    std::string session = focusedSessionOf(app.browser, page);
    cdp::Point centre = centreOf(element);
    return carryOut(app.browser, page, [&] { cdp::clickAt(transport, session, centre.x, centre.y); }, loadDeadline);
}
