/*
 * Turns one request line into answer bytes by looking its verb up in a fixed table and calling the
 * matching handler with the argument. Handlers marked as needing the browser run only after it
 * reports ready. An unknown verb, a browser that is not ready and a handler's exception all come
 * back through errorAnswer, as ordinary answers.
 */
#include "app/requests.h"

#include "app/answers.h"
#include "app/applog.h"
#include "app/requesthandlers.h"
#include "platform/platform.h"

#include <exception>
#include <string_view>

using platform::JSON;

namespace {

constexpr double readinessWaitSeconds = 10;

struct Request {
    std::string_view verb;
    std::string (*answer)(AppContext&, const std::string&);
    bool needsBrowser;
};

constexpr Request requests[] = {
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

} // namespace

std::string answerRequest(AppContext& app, const RequestLine& request)
{
    for (const Request& entry : requests) {
        if (entry.verb != request.verb)
            continue;
        // Tested only once the verb has matched, so an unknown verb is refused without waiting;
        // "agent", whose flag is false, skips the wait too.
        if (entry.needsBrowser && !waitUntilReady(app.browser, readinessWaitSeconds)) {
            std::lock_guard lock(app.browser.mutex);
            // Read under the browser's mutex, taken after the wait has ended. An empty text gives
            // the general message below.
            if (!app.browser.startFailure.empty())
                return errorAnswer("the browser could not start: " + app.browser.startFailure);
            return errorAnswer("Corvane window not ready");
        }
        try {
            return entry.answer(app, request.argument);
        } catch (const std::exception& error) {
            return errorAnswer(error.what());
        }
    }
    return errorAnswer("unknown request: " + request.verb);
}

std::string answerAgent(AppContext&, const std::string& argument)
{
    std::optional<std::string> decoded = platform::base64Decode(argument);
    std::optional<JSON> call = decoded ? platform::readJSON(*decoded) : std::nullopt;
    // The order matters: value() throws on JSON that is not an object. A missing "tool" becomes
    // null and fails is_string().
    if (!call || !call->is_object() || !call->value("tool", JSON()).is_string())
        return errorAnswer("malformed agent request: expected Base64 of {\"tool\":…,\"arguments\":…}");
    return errorAnswer("unsupported tool: " + (*call)["tool"].get<std::string>());
}
