// Running JavaScript in a page and turning its outcome into JSON: in the
// page's main world for the terminal's js command and the app's own small
// scripts, or in an isolated world that shares the page's DOM but not its
// globals. An isolated world keeps its globals for as long as the document
// lives, so a script of the app can keep state there per document (an
// element registry, say) and find it again on the next call.
#pragma once

#include "app/model/browser.h"

#include <string>

struct Evaluation {
    bool succeeded = false;
    platform::JSON value; // the result as JSON, when it succeeded
    std::string error;    // what was thrown ("Error: boom"), when it did not
};

// The world where agents' scripts run, and the world of the app's own page
// scripts (kept apart, so an agent's globals never meet the app's).
inline const std::string agentWorld = "corvane-agent";
inline const std::string appWorld = "corvane";

// A frame to run a script in: the page's main frame (no ID), or a frame of
// another origin inside it, with the session that reaches it (the page's,
// or the frame's own when it runs in a process of its own).
struct ScriptFrame {
    std::string frameId;
    std::string sessionId;
    bool operator==(const ScriptFrame&) const = default;
};

ScriptFrame mainFrameOf(Browser& browser, const PageRecord& page);

// The execution context of the named isolated world in the frame's current
// document (made when the page has none yet), for DevTools calls that give
// objects to that world.
int worldContextOf(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world);

// What was thrown, from a call's exceptionDetails: an Error as the console
// shows it ("TypeError: x is not a function"), anything else as its value.
std::string exceptionMessage(const platform::JSON& details);

// In the main world, the way a console does (the value of the last expression
// statement; let, const and top-level await allowed). A promise that comes
// out is awaited. Throws cdp::Error when the browser cannot run it.
Evaluation evaluateLikeConsole(Browser& browser, const std::string& sessionId, const std::string& program, cdp::Deadline deadline);

// An expression whose value is plain JSON (the app's own page scripts), in the
// main world; a thrown exception becomes a ToolError with its message.
platform::JSON evaluateValue(Browser& browser, const std::string& sessionId, const std::string& expression, cdp::Deadline deadline);

// An agent's script in the named isolated world, as a console runs it. A
// value that JSON cannot hold comes back as a text that describes it (NaN,
// 10n, a function, an element such as "button#send"); undefined as null.
// A script still running at the deadline fails (cdp::Error timedOut).
Evaluation evaluateInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& program, cdp::Deadline deadline);

// An expression of the app's own whose value is plain JSON, in the named
// isolated world; a thrown exception becomes a ToolError with its message.
platform::JSON evaluateValueInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& expression, cdp::Deadline deadline);

// The same in the named world of one of the page's frames.
// With userGesture, the script runs as a person's gesture (a click's handlers may open a page).
platform::JSON evaluateValueInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, const std::string& expression, cdp::Deadline deadline, bool userGesture = false);

// The expression's value as a remote object of the named isolated world
// (cdp::Outcome's result: "objectId" for an object, "value" for a plain
// value), kept in the object group until that is released; a thrown
// exception becomes a ToolError with its message.
platform::JSON evaluateObjectInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& expression, const std::string& objectGroup, cdp::Deadline deadline);
platform::JSON evaluateObjectInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, const std::string& expression, const std::string& objectGroup, cdp::Deadline deadline);
