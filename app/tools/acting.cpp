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
    JSON answer = {{"ok", true}, {"element", elementSummary(element)}};
    addConsequences(browser, answer, consequences);
    return answer;
}

Consequences clickElement(AppContext& app, const PageRecord& page, const ElementState& element)
{
    cdp::Transport& transport = transportOf(app.browser);
    std::string session = sessionOf(app.browser, page.pageId);
    cdp::emulateFocus(transport, session);
    cdp::Point centre = centreOf(element);
    return carryOut(app.browser, page, [&] { cdp::clickAt(transport, session, centre.x, centre.y); }, cdp::after(app.budgets.load));
}
