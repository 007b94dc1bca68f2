// Makes the expressions of the agent's page scripts: the shared helpers and
// one script's body inside a function that takes the arguments as JSON.
#include "app/scripts/agentscripts.h"

#include "app/scripts/embeddedscripts.h"
#include "platform/json.h"

using platform::JSON;

namespace {

// Joins helpers and body in one function, so the body can call the helpers directly and what both
// declare stays local to the call. 'use strict' has to come first, since it counts as a directive
// only ahead of other statements. The newline after the body keeps a closing line comment from
// swallowing the brace, and partsOf() searches for it.
std::string expression(std::string_view body, const JSON& arguments)
{
    std::string text = "(function (args) {\n'use strict';\n";
    text += agentscripts::commonJS;
    text += '\n';
    text += body;
    text += "\n})(";
    // Indent -1 gives compact JSON, and line breaks inside strings are escaped, so no raw newline
    // can appear in the arguments. The replace handler substitutes U+FFFD for malformed UTF-8,
    // where the default would throw.
    text += arguments.dump(-1, ' ', false, JSON::error_handler_t::replace);
    text += ')';
    return text;
}

// Leaves out an empty member instead of sending "", so the script can tell "not given" by its
// absence. When both are given, both are sent; the choice between them is not made here.
JSON targetArguments(const ElementTarget& target, int64_t firstElementNumber)
{
    JSON arguments = {{"firstElementNumber", firstElementNumber}};
    if (!target.elementId.empty())
        arguments["elementId"] = target.elementId;
    if (!target.selector.empty())
        arguments["selector"] = target.selector;
    return arguments;
}

} // namespace

std::optional<ScriptParts> partsOf(const std::string& expression)
{
    // The arguments are JSON on one line, so the last "\n})(" ends the function.
    size_t end = expression.rfind("\n})(");
    // Ending with ")" also proves that something follows the "(" of the match, so the length
    // computed below cannot wrap below zero.
    if (!expression.starts_with("(function (args) {") || end == std::string::npos || !expression.ends_with(")"))
        return std::nullopt;
    // Drops the outer parentheses. For "(function (args) {\n})({})", 25 characters long, end is
    // 18: the function is the 19 characters from index 1, up to and including "}", and the
    // arguments are the 2 characters from index 22, "{}".
    return ScriptParts {expression.substr(1, end + 2 - 1), expression.substr(end + 4, expression.size() - end - 5)};
}

std::string snapshotScript(int64_t firstElementNumber, size_t maxCharacters)
{
    return expression(agentscripts::snapshotJS, {{"firstElementNumber", firstElementNumber}, {"maxCharacters", maxCharacters}});
}

std::string enhancedSnapshotScript(int64_t firstElementNumber, size_t maxCharacters)
{
    // Runs the same script as snapshotScript(); only the "enhanced" member tells the two apart.
    return expression(agentscripts::snapshotJS, {{"firstElementNumber", firstElementNumber}, {"maxCharacters", maxCharacters}, {"enhanced", true}});
}

std::string pageContentScript(size_t maxCharacters)
{
    return expression(agentscripts::contentJS, {{"maxCharacters", maxCharacters}});
}

std::string pageLinksScript()
{
    return expression(agentscripts::linksJS, JSON::object());
}

std::string domScript(const std::string& selector, size_t maxCharacters)
{
    return expression(agentscripts::domJS, {{"selector", selector}, {"maxCharacters", maxCharacters}});
}

std::string searchDOMScript(const std::string& query, const std::string& mode, int limit, int64_t firstElementNumber)
{
    return expression(agentscripts::searchJS, {{"query", query}, {"mode", mode}, {"limit", limit}, {"firstElementNumber", firstElementNumber}});
}

std::string elementScript(const ElementTarget& target, int64_t firstElementNumber)
{
    return expression(agentscripts::elementJS, targetArguments(target, firstElementNumber));
}

std::string describeElementScript(const ElementTarget& target, bool scroll, int64_t firstElementNumber)
{
    JSON arguments = targetArguments(target, firstElementNumber);
    arguments["scroll"] = scroll;
    return expression(agentscripts::describeJS, arguments);
}

std::string elementAtPointScript(double x, double y, int64_t firstElementNumber)
{
    return expression(agentscripts::pointJS, {{"x", x}, {"y", y}, {"firstElementNumber", firstElementNumber}});
}

std::string focusedElementScript(int64_t firstElementNumber)
{
    // Shares its script with elementAtPointScript(), sending "focused" in place of the
    // coordinates.
    return expression(agentscripts::pointJS, {{"focused", true}, {"firstElementNumber", firstElementNumber}});
}

std::string scriptedPressScript(const ScriptedPress& press, int64_t firstElementNumber)
{
    JSON arguments = {
        {"x", press.x}, {"y", press.y}, {"at", {{"x", press.atX}, {"y", press.atY}}}, {"reached", press.reached},
        {"expectedHere", press.expectedHere}, {"dispatch", press.dispatch}, {"firstElementNumber", firstElementNumber},
    };
    // Left out when empty, which lets the press land on anything.
    if (!press.expectedId.empty())
        arguments["expectedId"] = press.expectedId;
    return expression(agentscripts::pressJS, arguments);
}

std::string pressReachedScript(const std::string& elementId, int64_t pressesSeen, double atX, double atY)
{
    return expression(agentscripts::pressedJS, {{"elementId", elementId}, {"since", pressesSeen}, {"at", {{"x", atX}, {"y", atY}}}});
}

std::string scrollPrepareScript(const ElementTarget& target, const std::string& direction, std::optional<double> amount, int64_t firstElementNumber)
{
    JSON arguments = targetArguments(target, firstElementNumber);
    arguments["phase"] = "prepare";
    arguments["direction"] = direction;
    // Tests whether an amount was given, not its value: an amount of 0 is still sent.
    if (amount)
        arguments["amount"] = *amount;
    return expression(agentscripts::scrollJS, arguments);
}

std::string scrollPositionScript()
{
    return expression(agentscripts::scrollJS, {{"phase", "position"}});
}

namespace {

// Common path of the act.js steps: target, step name, then the step's own members. Those are
// merged last and would overwrite a member of the same name, so a new step must not reuse "step",
// "elementId", "selector" or "firstElementNumber". An empty object adds nothing.
std::string actScript(const ElementTarget& target, const std::string& step, JSON arguments, int64_t firstElementNumber)
{
    JSON merged = targetArguments(target, firstElementNumber);
    merged["step"] = step;
    for (auto& [name, value] : arguments.items())
        merged[name] = value;
    return expression(agentscripts::actJS, merged);
}

} // namespace

std::string fillPrepareScript(const ElementTarget& target, const std::string& value, bool clear, int64_t firstElementNumber)
{
    return actScript(target, "fillPrepare", {{"value", value}, {"clear", clear}}, firstElementNumber);
}

std::string checkStateScript(const ElementTarget& target, int64_t firstElementNumber)
{
    return actScript(target, "checkState", JSON::object(), firstElementNumber);
}

std::string selectOptionsScript(const ElementTarget& target, const std::vector<std::string>& values, int64_t firstElementNumber)
{
    return actScript(target, "select", {{"values", values}}, firstElementNumber);
}

std::string focusScript(const ElementTarget& target, int64_t firstElementNumber)
{
    return actScript(target, "focus", JSON::object(), firstElementNumber);
}

std::string fileInputScript(const ElementTarget& target, size_t count, int64_t firstElementNumber)
{
    return actScript(target, "fileInput", {{"count", count}}, firstElementNumber);
}

std::string draggableScript(const ElementTarget& target, int64_t firstElementNumber)
{
    return actScript(target, "draggable", JSON::object(), firstElementNumber);
}

std::string settleScript(double actedAt, double boundMilliseconds, int quietFrames, bool drawn)
{
    // It needs none of the shared helpers, and runs after every action.
    JSON arguments = {{"actedAt", actedAt}, {"boundMilliseconds", boundMilliseconds}, {"quietFrames", quietFrames}, {"drawn", drawn}};
    // The wrapper's opening and closing text must stay the same as in expression(), or partsOf()
    // would not recognise the result. Plain dump() is enough here, since numbers and a flag hold
    // no text that could be malformed UTF-8.
    return "(function (args) {\n'use strict';\n" + std::string(agentscripts::settleJS) + "\n})(" + arguments.dump() + ')';
}
