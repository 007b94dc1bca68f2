// The request dispatcher: the verb table, and the lane each request waits in.
// The terminal's verbs are thin wrappers over the same model as the agent
// tools: the focused page of the focused window is the "active tab", and the
// tabs are the shown pages of the focused window.
#include "app/host/dispatcher.h"

#include "app/tools/agent.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"

#include <cmath>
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

std::string answerRequest(AppContext& app, const RequestLine& request, cdp::Clock::time_point arrived)
{
    for (const Verb& entry : verbs) {
        if (entry.verb != request.verb)
            continue;
        // A failure of any kind is this request's answer alone.
        try {
            AppContext call = app;
            call.arrived = arrived;
            return answerVerb(call, entry, request.argument);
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

namespace {

// The answer of a tool call whose budget ran out before its turn came.
std::string lateAnswer(const std::string& lane, size_t ahead, double budget)
{
    long whole = std::lround(budget);
    std::string seconds = std::to_string(whole) + (whole == 1 ? " second" : " seconds");
    if (lane.empty())
        return errorAnswer("not started: Corvane was busy with other requests, and this call's " + seconds + " ran out while it waited");
    std::string calls = ahead == 1 ? "1 call was" : std::to_string(ahead) + " calls were";
    return errorAnswer("not started: " + calls + " ahead of it on " + lane + ", and its " + seconds + " ran out while it waited for them");
}

} // namespace

bool queueRequest(WorkerPool& workers, AppContext& app, const RequestLine& request, std::function<void(const std::string& bytes)> answer)
{
    cdp::Clock::time_point arrived = cdp::Clock::now();
    std::string lane = requestLane(app, request);
    // The terminal's commands have no budget of their own to count.
    std::optional<WorkerPool::StartBy> startBy;
    if (request.verb == "agent") {
        double budget = app.budgets.load;
        startBy = WorkerPool::StartBy {
            arrived + std::chrono::duration_cast<cdp::Clock::duration>(std::chrono::duration<double>(budget)),
            [answer, lane, budget](size_t ahead) { answer(lateAnswer(lane, ahead, budget)); },
        };
    }
    return workers.submit([&app, answer, request, arrived] { answer(answerRequest(app, request, arrived)); }, lane, std::move(startBy));
}
