// The Runtime domain: running JavaScript in a page's main world or in an
// isolated world, and getting values back.
#pragma once

#include "app/cdp/target.h"

#include <optional>
#include <string>
#include <vector>

namespace cdp {

// Lets a page that waits after its attachment go on, without waiting.
void runIfWaitingForDebugger(Transport& transport, const std::string& sessionId);

struct Evaluate {
    std::string expression;
    int contextId = 0;        // 0: the page's main world
    bool replMode = false;    // as a console does: the last expression's value, let and top-level await
    bool awaitPromise = true;
    bool returnByValue = true;
    bool userGesture = false;
    std::string objectGroup;  // keeps a returned object alive until released
    double syncTimeoutSeconds = 0; // stops a script that runs this long without a break (0: never)
};

struct Outcome {
    platform::JSON result;                          // the remote object
    std::optional<platform::JSON> exceptionDetails; // what was thrown, when it was
};

Outcome evaluate(Transport& transport, const std::string& sessionId, const Evaluate& evaluation, Deadline deadline);

// Calls the function with the object as this; its value comes back by value.
Outcome callFunctionOn(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::string& functionDeclaration, Deadline deadline);

// The same with remote objects as the function's arguments.
Outcome callFunctionOn(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::string& functionDeclaration, const std::vector<std::string>& argumentObjectIds, Deadline deadline);

// The object IDs of an array's (a remote object's) elements, in order,
// kept in the array's object group.
std::vector<std::string> arrayElements(Transport& transport, const std::string& sessionId, const std::string& objectId, Deadline deadline);

void releaseObjectGroup(Transport& transport, const std::string& sessionId, const std::string& objectGroup);

} // namespace cdp
