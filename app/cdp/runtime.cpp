/*
 * Builds the parameters of Runtime commands and sends them to one session through the transport.
 * Evaluations and function calls wait for their answer and pass it through outcomeOf, which keeps
 * an exception thrown in the page as data in the Outcome; a caller must look there as well as
 * catch the transport's Error. Releasing a group and letting a waiting page run are posted, so no
 * answer to them is seen here.
 */
#include "app/cdp/runtime.h"

#include <algorithm>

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
    // From here on an option left at its default is not sent. 0 stands for the main world and is
    // not a context ID to pass on.
    if (evaluation.contextId != 0)
        params["contextId"] = evaluation.contextId;
    if (evaluation.replMode)
        params["replMode"] = true;
    if (evaluation.userGesture)
        params["userGesture"] = true;
    if (!evaluation.objectGroup.empty())
        params["objectGroup"] = evaluation.objectGroup;
    // Seconds become the protocol's milliseconds: 0.5 is sent as 500. This limit ends the script
    // in the page, while the deadline ends the wait for the answer.
    if (evaluation.syncTimeoutSeconds > 0)
        params["timeout"] = evaluation.syncTimeoutSeconds * 1000;
    return outcomeOf(transport.call({"Runtime.evaluate", params, sessionId}, deadline));
}

Outcome callFunctionOn(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::string& functionDeclaration, Deadline deadline)
{
    return callFunctionOn(transport, sessionId, objectId, functionDeclaration, {}, deadline);
}

Outcome callFunctionOn(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::string& functionDeclaration, const std::vector<std::string>& argumentObjectIds, Deadline deadline)
{
    JSON params = {
        {"functionDeclaration", functionDeclaration},
        {"objectId", objectId},
        {"awaitPromise", true},
        {"returnByValue", true},
    };
    // The first push_back turns the missing member into an array; without arguments the member is
    // not sent at all.
    for (const std::string& argument : argumentObjectIds)
        params["arguments"].push_back({{"objectId", argument}});
    return outcomeOf(transport.call({"Runtime.callFunctionOn", params, sessionId}, deadline));
}

std::vector<std::string> arrayElements(Transport& transport, const std::string& sessionId, const std::string& objectId, Deadline deadline)
{
    JSON properties = transport.call({"Runtime.getProperties", {{"objectId", objectId}, {"ownProperties", true}}, sessionId}, deadline);
    std::vector<std::pair<unsigned long, std::string>> indexed;
    for (const JSON& property : properties.value("result", JSON::array())) {
        std::string name = property.value("name", "");
        std::string element = property.value("value", JSON::object()).value("objectId", "");
        // Skips length, whose name is not all digits, and primitives, which have no object ID: for
        // [a, 5, b], with a and b objects, two IDs come back, so a position in the result need not
        // be the array's index.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && !element.empty())
            indexed.emplace_back(std::stoul(name), element);
    }
    // Compared as numbers, 9 comes before 10; as text it would come after.
    std::sort(indexed.begin(), indexed.end());
    std::vector<std::string> elements;
    for (auto& [index, element] : indexed)
        elements.push_back(std::move(element));
    return elements;
}

void releaseObjectGroup(Transport& transport, const std::string& sessionId, const std::string& objectGroup)
{
    transport.post({"Runtime.releaseObjectGroup", {{"objectGroup", objectGroup}}, sessionId});
}

} // namespace cdp
