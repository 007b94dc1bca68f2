// Running JavaScript in a page and turning its outcome into JSON.
#pragma once

#include "app/browser.h"

#include <string>

struct Evaluation {
    bool succeeded = false;
    platform::JSON value;  // the result as JSON, when it succeeded
    std::string error;     // the exception's message, when it did not
};

// Evaluates the program the way a console does (the value of the last
// expression statement; let, const and top-level await allowed). A promise
// that comes out is awaited. Throws DevToolsError when the browser cannot run
// it or its value cannot be turned into JSON.
Evaluation evaluateLikeConsole(Browser& browser, const std::string& session, const std::string& program, double timeoutSeconds);

// Evaluates an expression whose value is plain JSON (the app's own page
// scripts); a thrown exception becomes a DevToolsError with its message.
platform::JSON evaluateValue(Browser& browser, const std::string& session, const std::string& expression, double timeoutSeconds);
