/*
 * Sends Target commands and turns the browser's descriptions of its targets into TargetInfo. The
 * commands go to the browser itself, without a session, except in attachToFrames, which names the
 * session whose frames it wants. Functions that use call wait until commandSeconds or the given
 * deadline has passed and let the transport's Error through; those that use post return without an
 * answer.
 */
#include "app/cdp/target.h"

using platform::JSON;

namespace cdp {

namespace {

// A missing member, or one that is not a string, reads as empty, so an incomplete description does
// not throw.
std::string text(const JSON& object, const char* name)
{
    auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

} // namespace

TargetInfo targetInfoFrom(const JSON& params)
{
    JSON info = params.value("targetInfo", JSON::object());
    TargetInfo target {text(info, "targetId"), text(info, "type"), text(info, "url"), text(info, "title"),
        text(info, "openerId"), text(info, "browserContextId"), text(info, "subtype")};
    // A page without a title gets its address, or the address's end, as the
    // tab's title ("about:blank", "page.html#part"); the document has none.
    if (!target.title.empty() && target.url.ends_with(target.title))
        target.title.clear();
    return target;
}

std::vector<TargetInfo> targets(Transport& transport, Deadline deadline)
{
    JSON answer = transport.call({"Target.getTargets", JSON::object()}, deadline);
    std::vector<TargetInfo> found;
    auto infos = answer.find("targetInfos");
    // Each entry is wrapped to look like an event's parameters, so that both sources go through
    // targetInfoFrom and follow the same title rule. An answer without the array gives an empty
    // list.
    if (infos != answer.end() && infos->is_array())
        for (const JSON& info : *infos)
            found.push_back(targetInfoFrom({{"targetInfo", info}}));
    return found;
}

void discoverTargets(Transport& transport)
{
    transport.call({"Target.setDiscoverTargets", {{"discover", true}}}, after(commandSeconds));
}

void attachToEveryPage(Transport& transport)
{
    // The filter's entries are tried in order and the first match decides: a page matches the
    // first and is attached, while a worker falls to the last, which names no type and excludes
    // the rest. Flattened sessions share this connection, told apart by the session ID in each
    // message.
    transport.call({"Target.setAutoAttach", {
        {"autoAttach", true},
        {"waitForDebuggerOnStart", true},
        {"flatten", true},
        {"filter", JSON::array({{{"type", "page"}, {"exclude", false}}, {{"exclude", true}}})},
    }}, after(commandSeconds));
}

void attachToFrames(Transport& transport, const std::string& sessionId)
{
    // The frame waits for the app to let it run, so that an agent's rules
    // hold its requests from the first.
    transport.post({"Target.setAutoAttach", {
        {"autoAttach", true},
        {"waitForDebuggerOnStart", true},
        {"flatten", true},
        {"filter", JSON::array({{{"type", "iframe"}, {"exclude", false}}, {{"exclude", true}}})},
    }, sessionId});
}

namespace {

Command createTargetCommand(const NewTarget& target)
{
    JSON params = {{"url", target.url}, {"background", target.background}};
    // Said outright, so that no window of a page in the background takes the focus.
    if (target.background)
        params["focus"] = false;
    // Minimized counts only together with newWindow; without it no window state is sent.
    if (target.newWindow) {
        params["newWindow"] = true;
        if (target.minimized)
            params["windowState"] = "minimized";
    }
    if (!target.browserContextId.empty())
        params["browserContextId"] = target.browserContextId;
    return {"Target.createTarget", params};
}

} // namespace

std::string createTarget(Transport& transport, const NewTarget& target)
{
    JSON created = transport.call(createTargetCommand(target), after(commandSeconds));
    // An answer without a target ID gives an empty string, not an error.
    return text(created, "targetId");
}

void postCreateTarget(Transport& transport, const NewTarget& target)
{
    transport.post(createTargetCommand(target));
}

void closeTarget(Transport& transport, const std::string& targetId)
{
    transport.call({"Target.closeTarget", {{"targetId", targetId}}}, after(commandSeconds));
}

void postCloseTarget(Transport& transport, const std::string& targetId)
{
    transport.post({"Target.closeTarget", {{"targetId", targetId}}});
}

void activateTarget(Transport& transport, const std::string& targetId)
{
    transport.call({"Target.activateTarget", {{"targetId", targetId}}}, after(commandSeconds));
}

std::string createBrowserContext(Transport& transport)
{
    // With disposeOnDetach the browser drops the context when the debugging session that made it
    // disconnects, so it does not outlive the app's connection.
    JSON created = transport.call({"Target.createBrowserContext", {{"disposeOnDetach", true}}}, after(commandSeconds));
    return text(created, "browserContextId");
}

void disposeBrowserContext(Transport& transport, const std::string& browserContextId)
{
    transport.post({"Target.disposeBrowserContext", {{"browserContextId", browserContextId}}});
}

void detachFromTarget(Transport& transport, const std::string& sessionId)
{
    // The session to drop is named in the parameters; the command itself is addressed to the
    // browser.
    transport.post({"Target.detachFromTarget", {{"sessionId", sessionId}}});
}

} // namespace cdp
