/*
 * Runs JavaScript in a page's session and brings the result back as JSON. evaluateLikeConsole
 * reports an exception thrown by the program in the Evaluation it returns and needs a second call
 * for objects, while evaluateValue asks for the value in one call and throws DevToolsError for a
 * page exception. Both read values through valueOfRemoteObject and exceptions through
 * exceptionMessage. A command that fails or times out throws DevToolsError from either.
 */
#include "app/evaluate.h"

#include <atomic>

using platform::JSON;

namespace {

// JSON has no NaN, infinities or big integers: NaN and the infinities become
// null as in JSON.stringify, -0 becomes 0, and a BigInt its text ("10n").
JSON valueOfRemoteObject(const JSON& object)
{
    if (object.contains("value"))
        return object["value"];
    if (object.contains("unserializableValue") && object["unserializableValue"].is_string()) {
        std::string text = object["unserializableValue"].get<std::string>();
        if (text == "-0")
            return 0;
        if (object.value("type", "") == "bigint")
            return text;
    }
    // Undefined ends up here too, since its remote object carries no value.
    return nullptr;
}

std::string firstLine(const std::string& text)
{
    // An error's description goes on with its stack, one frame a line. Without a line break find
    // gives npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

// An Error reads as the console shows it ("TypeError: x is not a function");
// anything else thrown reads as its value.
std::string exceptionMessage(const JSON& details)
{
    JSON exception = details.value("exception", JSON::object());
    if (exception.value("subtype", "") == "error" && exception.value("description", JSON()).is_string())
        return firstLine(exception["description"].get<std::string>());
    if (exception.contains("value")) {
        const JSON& value = exception["value"];
        // A thrown string is shown without quotes; a thrown 42 becomes "42".
        return value.is_string() ? value.get<std::string>() : platform::writeJSON(value);
    }
    if (exception.value("description", JSON()).is_string())
        return firstLine(exception["description"].get<std::string>());
    return details.value("text", "Uncaught exception");
}

std::string newObjectGroup()
{
    // Atomic, so that evaluations on several threads get different groups and releasing one does
    // not free another's objects.
    static std::atomic<unsigned long> counter {0};
    return "corvane-" + std::to_string(++counter);
}

} // namespace

Evaluation evaluateLikeConsole(Browser& browser, const std::string& session, const std::string& program, double timeoutSeconds)
{
    std::string group = newObjectGroup();
    // Asks for a reference, not the value, because the result may be a promise that has to be
    // awaited before it is serialized. The object group keeps it alive until the second call.
    JSON evaluated = browser.devtools->call("Runtime.evaluate", {
        {"expression", program},
        {"replMode", true},
        {"awaitPromise", true},
        {"returnByValue", false},
        {"userGesture", true},
        {"objectGroup", group},
    }, session, timeoutSeconds);
    if (evaluated.contains("exceptionDetails")) {
        // The thrown object may be held in the group as well, so it is released on this path too.
        browser.devtools->post("Runtime.releaseObjectGroup", {{"objectGroup", group}}, session);
        return {false, nullptr, exceptionMessage(evaluated["exceptionDetails"])};
    }
    JSON result = evaluated.value("result", JSON::object());
    // Numbers, strings and other primitives come with their value and no object ID, so no second
    // call is needed.
    if (!result.contains("objectId"))
        return {true, valueOfRemoteObject(result), {}};

    // An object: fetched by value, and awaited first when it is a promise.
    try {
        // The object is passed as this, and awaiting something that is no promise gives it back
        // unchanged: both {a: 1} and a promise of it come out as {a: 1}. A rejected promise shows
        // up as exceptionDetails. This call gets the full timeout again.
        JSON fetched = browser.devtools->call("Runtime.callFunctionOn", {
            {"functionDeclaration", "async function () { return await this; }"},
            {"objectId", result["objectId"]},
            {"awaitPromise", true},
            {"returnByValue", true},
        }, session, timeoutSeconds);
        browser.devtools->post("Runtime.releaseObjectGroup", {{"objectGroup", group}}, session);
        if (fetched.contains("exceptionDetails"))
            return {false, nullptr, exceptionMessage(fetched["exceptionDetails"])};
        return {true, valueOfRemoteObject(fetched.value("result", JSON::object())), {}};
    } catch (const DevToolsError&) {
        // After a timeout or a refusal the page may still hold the object, so the group is
        // released before the error goes on.
        browser.devtools->post("Runtime.releaseObjectGroup", {{"objectGroup", group}}, session);
        throw;
    }
}

JSON evaluateValue(Browser& browser, const std::string& session, const std::string& expression, double timeoutSeconds)
{
    // Returned by value, the result leaves no remote object behind, so no object group is needed.
    JSON evaluated = browser.devtools->call("Runtime.evaluate", {
        {"expression", expression},
        {"awaitPromise", true},
        {"returnByValue", true},
    }, session, timeoutSeconds);
    if (evaluated.contains("exceptionDetails"))
        throw DevToolsError(exceptionMessage(evaluated["exceptionDetails"]));
    return valueOfRemoteObject(evaluated.value("result", JSON::object()));
}
