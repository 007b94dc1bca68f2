// The request dispatcher: the verb table, and the lane each request waits in.
// The terminal's verbs are thin wrappers over the same model as the agent
// tools: the focused page of the focused window is the "active tab", and the
// tabs are the shown pages of the focused window.
#include "app/host/dispatcher.h"

#include "app/tools/agent.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"

#include <exception>
#include <optional>
#include <string_view>

namespace {

struct Verb {
    std::string_view verb;
    std::string (*answer)(AppContext&, const std::string&);
    bool needsBrowser;
};

constexpr Verb verbs[] = {
    {"open", answerOpen, true},
    {"search", answerSearch, true},
    {"back", answerBack, true},
    {"forward", answerForward, true},
    {"reload", answerReload, true},
    {"new", answerNew, true},
    {"close", answerClose, true},
    {"focus", answerFocus, true},
    {"switch", answerSwitch, true},
    {"tabs", answerTabs, true},
    {"wait", answerWait, true},
    {"get", answerGet, true},
    {"js", answerJS, true},
    {"realclick", answerRealClick, true},
    {"notify", answerNotify, true},
    {"screenshot", answerScreenshot, true},
    {"agent", answerAgent, false},
};

std::string answerVerb(AppContext& app, const Verb& entry, const std::string& argument)
{
    if (!entry.needsBrowser)
        return entry.answer(app, argument);
    return answerPersonsCommand(app, entry.answer, argument);
}

} // namespace

std::string answerRequest(AppContext& app, const RequestLine& request)
{
    for (const Verb& entry : verbs) {
        if (entry.verb != request.verb)
            continue;
        // A failure of any kind is this request's answer alone.
        try {
            return answerVerb(app, entry, request.argument);
        } catch (const ToolError& error) {
            return errorAnswer(failureText(error));
        } catch (const std::exception& error) {
            return errorAnswer(error.what());
        }
    }
    return errorAnswer("unknown request: " + request.verb);
}

std::string requestLane(AppContext& app, const RequestLine& request)
{
    // Terminal commands run side by side, as a person at several terminals
    // expects: one may wait for what another does in the same page.
    if (request.verb != "agent")
        return {};
    try {
        return toolCallLane(app, request.argument);
    } catch (const std::exception&) {
        return {}; // the call itself will say what is wrong
    }
}
