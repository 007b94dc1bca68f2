#include "app/cdp/runtime.h"

using platform::JSON;

namespace cdp {

namespace {

Outcome outcomeOf(const JSON& answer)
{
    Outcome outcome {answer.value("result", JSON::object()), std::nullopt};
    if (answer.contains("exceptionDetails"))
        outcome.exceptionDetails = answer["exceptionDetails"];
    return outcome;
}

} // namespace

void runIfWaitingForDebugger(Transport& transport, const std::string& sessionId)
{
    transport.post({"Runtime.runIfWaitingForDebugger", JSON::object(), sessionId});
}

Outcome evaluate(Transport& transport, const std::string& sessionId, const Evaluate& evaluation, Deadline deadline)
{
    JSON params = {
        {"expression", evaluation.expression},
        {"awaitPromise", evaluation.awaitPromise},
        {"returnByValue", evaluation.returnByValue},
    };
    if (evaluation.contextId != 0)
        params["contextId"] = evaluation.contextId;
    if (evaluation.replMode)
        params["replMode"] = true;
    if (evaluation.userGesture)
        params["userGesture"] = true;
    if (!evaluation.objectGroup.empty())
        params["objectGroup"] = evaluation.objectGroup;
    if (evaluation.syncTimeoutSeconds > 0)
        params["timeout"] = evaluation.syncTimeoutSeconds * 1000;
    return outcomeOf(transport.call({"Runtime.evaluate", params, sessionId}, deadline));
}

Outcome callFunctionOn(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::string& functionDeclaration, Deadline deadline)
{
    return outcomeOf(transport.call({"Runtime.callFunctionOn", {
        {"functionDeclaration", functionDeclaration},
        {"objectId", objectId},
        {"awaitPromise", true},
        {"returnByValue", true},
    }, sessionId}, deadline));
}

void releaseObjectGroup(Transport& transport, const std::string& sessionId, const std::string& objectGroup)
{
    transport.post({"Runtime.releaseObjectGroup", {{"objectGroup", objectGroup}}, sessionId});
}

} // namespace cdp
