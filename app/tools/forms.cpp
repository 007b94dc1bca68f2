/*
 * Carries out the form tools on one element of a page. Filling and clearing meet in fillField,
 * where a page script prepares the field and text or a key follows; checking and unchecking meet
 * in setChecked, which reads the state, clicks and reads again; selecting an option runs a script
 * once the element is ready. Apart from a value the prepare script settles and a state that is
 * already right, the action goes through carryOut or clickElement, and the consequences these
 * return become the answer. Bad input and unmet states end in a ToolError.
 */
#include "app/tools/forms.h"

#include "app/tools/acting.h"
#include "app/tools/answers.h"

using platform::JSON;

namespace {

// The field gets the focus and the selection from the page script (no
// pointer), so only being drawn and enabled matter, not what lies over it or
// whether it moves.
constexpr Readiness fieldReadiness {.enabled = true, .uncovered = false, .still = false};

JSON fillField(AppContext& app, const JSON& arguments, const std::string& value, bool clear)
{
    // Set before the field is looked for, so the time spent waiting for it counts against the load
    // budget.
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    focusedSessionOf(browser, page);
    // One page script finds the field, waits for it to be drawn, brings it
    // into view, and puts the focus and the selection where the typing goes.
    JSON prepared = runWhenReady(browser, page, elementTarget(arguments), [&](const ElementTarget& target, int64_t first) {
        return fillPrepareScript(target, value, clear, first);
    }, cdp::after(actionabilitySeconds));
    JSON element = prepared.value("element", JSON::object());
    // The script has already dealt with the value in this mode: no text or key is sent, and the
    // answer gives the value the script reports.
    if (prepared.value("mode", "") == "set") {
        JSON answer = actionAnswer(browser, element, {page.pageId});
        answer["value"] = prepared.value("value", "");
        return answer;
    }
    // The text lands where the prepare script left the focus and selection, so nothing that moves
    // either may come between the two. With an empty value only Backspace can be sent, and only if
    // the script reported content: clearing an empty field sends no key.
    Consequences consequences = carryOut(browser, page, [&] {
        if (!value.empty() && prepared.value("richText", false))
            typeText(browser, page, value);
        else if (!value.empty())
            insertText(browser, page, value);
        else if (prepared.value("hasContent", false))
            pressKey(browser, page, keyNamed("Backspace"));
    }, loadBy, quietReactionSeconds);
    return actionAnswer(browser, element, consequences);
}

JSON setChecked(AppContext& app, const JSON& arguments, bool wanted)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {}, cdp::after(actionabilitySeconds));
    std::string id = element.element.value("id", "");
    // Both readings go by the id of the element found above, not by the caller's selector, which
    // could match another element after the click.
    auto state = [&] { return runElementStep(browser, page, byId(element), [&](int64_t first) { return checkStateScript(byId(element), first); }); };
    JSON before = state();
    // This stands before the comparison below, so unchecking a radio button is refused even when
    // it is already unchecked.
    if (!wanted && before.value("kind", "") == "radio")
        throw ToolError(id + " is a radio button: it is unchecked by checking another button of its group");
    if (before.value("checked", false) == wanted) {
        JSON answer = actionAnswer(browser, element, {page.pageId});
        answer["checked"] = wanted;
        answer["changed"] = false;
        return answer;
    }
    Consequences consequences = clickElement(app, page, element, loadBy);
    JSON answer = actionAnswer(browser, element, consequences);
    // After a dialog, a navigation or a closed page the element may not be there to ask, so the
    // second reading is left out and the answer gives the wanted state.
    if (!consequences.dialog && !consequences.navigated && !consequences.closed) {
        if (state().value("checked", false) != wanted)
            throw ToolError("clicking " + id + " did not " + (wanted ? "check" : "uncheck") + " it; the page keeps it " + (wanted ? "unchecked" : "checked"));
    }
    answer["checked"] = wanted;
    answer["changed"] = true;
    return answer;
}

} // namespace

JSON answerFill(AppContext& app, const JSON& arguments)
{
    // The value must be present, as it is dereferenced unchecked. Without a clear argument the old
    // content is replaced.
    return fillField(app, arguments, *stringArgument(arguments, "value"), booleanArgument(arguments, "clear").value_or(true));
}

JSON answerClear(AppContext& app, const JSON& arguments)
{
    return fillField(app, arguments, "", true);
}

JSON answerCheck(AppContext& app, const JSON& arguments)
{
    return setChecked(app, arguments, true);
}

JSON answerUncheck(AppContext& app, const JSON& arguments)
{
    return setChecked(app, arguments, false);
}

JSON answerSelectOption(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::vector<std::string> values = arguments.value("values", std::vector<std::string>());
    // A missing list reads as an empty one, so both are refused before the element is waited for.
    if (values.empty())
        throw ToolError("values is empty; give the value or visible text of the option to select");
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), fieldReadiness, cdp::after(actionabilitySeconds));
    JSON selected;
    // The script runs inside carryOut so that what the page's change listeners set off is told in
    // the answer; its result is kept outside the lambda for the selected list.
    Consequences consequences = carryOut(browser, page, [&] {
        selected = runElementStep(browser, page, byId(element), [&](int64_t first) { return selectOptionsScript(byId(element), values, first); });
    }, loadBy, quietReactionSeconds);
    JSON answer = actionAnswer(browser, element, consequences);
    answer["selected"] = selected.value("selected", JSON::array());
    return answer;
}
