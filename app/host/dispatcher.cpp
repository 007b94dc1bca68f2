// The request dispatcher: the verb table, and the lane each request waits in.
// The terminal's verbs are thin wrappers over the same model as the agent
// tools: the focused page of the focused window is the "active tab", and the
// tabs are the shown pages of the focused window.
#include "app/host/dispatcher.h"

#include "app/model/confinement.h"
#include "app/model/input.h"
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

// A terminal command never waits on a dialog: one already open in the
// focused page is accepted, and so is any that opens there while it runs.
std::string answerWithoutDialogs(AppContext& app, const Verb& verb, const std::string& argument)
{
    Browser& browser = app.browser;
    std::optional<std::string> pageId = browser.model.focusedPageId();
    if (!pageId)
        return verb.answer(app, argument);
    // The person's own command: the page no longer keeps to an agent's rules.
    confinePage(browser, *pageId, std::nullopt);
    Model::AutoAccept accepting = browser.model.autoAcceptingDialogs(*pageId);
    if (uint64_t opening = browser.model.dialogOpening(*pageId)) {
        try {
            settleDialog(browser, *pageId, true, std::nullopt);
        } catch (const std::exception&) {
            // It may have closed just now, or the browser did not answer:
            // the command goes on without it, and so do calls in the page.
            // A dialog that opened since stays.
            browser.model.dialogClosedIfStill(*pageId, opening);
        }
    }
    return verb.answer(app, argument);
}

std::string answerVerb(AppContext& app, const Verb& entry, const std::string& argument)
{
    if (!entry.needsBrowser)
        return entry.answer(app, argument);
    if (!waitUntilReady(app.browser, app.budgets.ready)) {
        std::string failure = startFailureOf(app.browser);
        if (!failure.empty())
            return errorAnswer("the browser could not start: " + failure);
        return errorAnswer("Corvane window not ready");
    }
    return answerWithoutDialogs(app, entry, argument);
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
