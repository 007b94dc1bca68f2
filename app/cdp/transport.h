// The app's road to the browser: DevTools commands out, answers and events
// back. Everything above this header talks to a Transport, so that tests can
// put a scripted fake browser in place of Chromium (tests/app/fakebrowser.h);
// cdp/connection.h is the real one, over Chromium's debugging pipe.
//
// Commands are sent through the typed calls of cdp/target.h, cdp/page.h,
// cdp/runtime.h, cdp/browserwindow.h and cdp/input.h, never by method name
// from the model or the tools.
#pragma once

#include "platform/json.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace cdp {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A deadline the given seconds from now.
Deadline after(double seconds);
// The seconds left until the deadline (0 when it has passed).
double secondsLeft(Deadline deadline);

// One DevTools command; an empty session addresses the browser itself.
struct Command {
    std::string method;
    platform::JSON params = platform::JSON::object();
    std::string sessionId;
};

// Why a command has no answer.
enum class Failure {
    refused,     // the browser answered with an error (its message is the text)
    timedOut,    // no answer before the deadline; the browser may still carry it out
    closed,      // the browser has gone
    heldByDialog, // the page opened a dialog, which holds up the command until it is settled
    pageCrashed,  // the page's renderer is gone; nothing in it answers until it loads anew
    pageClosed,   // the page closed before it answered
};

struct Error : std::runtime_error {
    Error(Failure failure, const std::string& message, std::string sessionId = {})
        : std::runtime_error(message)
        , failure(failure)
        , sessionId(std::move(sessionId))
    {
    }
    Failure failure;
    std::string sessionId; // the session of the command, for heldByDialog and the page failures
};

// Whether an open dialog holds the session's page. The model alone knows
// which dialogs are open; a transport asks it before each call, and ends a
// call in a held page at once with Error(heldByDialog), all but the one that
// settles the dialog, since nothing else in the page answers until then.
// It is asked with the transport's lock held, and must not call the transport.
using DialogHold = std::function<bool(const std::string& sessionId)>;

// Called for each event (a message with "method" and no "id"), in the order
// the browser sent them, on the transport's reader thread. It must not wait
// for an answer of the same transport.
using EventHandler = std::function<void(const platform::JSON& event)>;

struct Transport {
    virtual ~Transport() = default;

    // Sends the command and waits for its "result"; throws Error.
    virtual platform::JSON call(const Command& command, Deadline deadline) = 0;
    // Sends a command whose answer nobody waits for; throws Error(closed).
    virtual void post(const Command& command) = 0;
    // Ends every call now waiting on the session with Error(failure): its
    // page opened a dialog, crashed or closed, and the browser will not
    // answer them. Safe to call from the event handler.
    virtual void endCallsOf(const std::string& sessionId, Failure failure) { (void)sessionId, (void)failure; }
    virtual bool isOpen() = 0;
};

} // namespace cdp
