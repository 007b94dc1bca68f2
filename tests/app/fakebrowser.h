// A scripted stand-in for Chromium behind the app's DevTools transport, so
// that the model and the tools run against it in milliseconds. It keeps a
// few pages of its own (address, title, history) and answers the commands
// the app sends the way Chromium does, with the events Chromium sends; a test
// replaces the answer to any command (respondTo) to show a fault or a rare
// case, and reads every command the app sent (sent).
//
// A command the app posts without waiting is carried out as a call is. While
// a page's dialog holds it, calls in the page end at once, as the
// connection ends them, all but the one that settles the dialog: the fake
// asks the model, as the connection does.
//
// Events go to the app at once, inside the call that set them off, unless the
// test holds them (holdEvents): then they wait until the test delivers them,
// one by one or all, at the moment it chooses, while tool calls run on other
// threads; or at the moment the model reaches a state (atMoment), between
// two steps of a call that sends the browser nothing meanwhile; or as the
// app sends a command (beforeSending), with none of the fake's locks held. After every
// event the model's rules are checked, and a call made
// from the event handler (which would wait on the thread that reads the
// browser's answers) fails the test.
#pragma once

#include "app/cdp/transport.h"
#include "app/model/browser.h"
#include "app/tools/context.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <vector>

// A broken rule, as the tests print it: its name and where.
void PrintTo(const RuleBreak& broken, std::ostream* out);

struct FakeBrowser final : cdp::Transport {
    struct Target {
        std::string targetId;
        std::string sessionId;
        std::string browserContextId;
        std::vector<std::string> history; // addresses, oldest first
        size_t current = 0;
        std::string url() const { return history[current]; }
    };

    using Responder = std::function<platform::JSON(const cdp::Command&)>;

    Browser browser;
    AppContext app {browser, "/nonexistent", {.ready = 1, .load = 1, .script = 1}};
    std::vector<cdp::Command> sent; // calls and posts, in order
    std::map<std::string, Target> targets;
    std::map<std::string, std::string> titles; // by address; "" when missing

    // A browser with one page at about:blank in the app's first window, ready.
    FakeBrowser();
    ~FakeBrowser() override;

    // Answers the method with the responder from now on.
    void respondTo(const std::string& method, Responder responder);
    // Sends an event to the app, as the browser does (or holds it).
    void emit(const std::string& method, const platform::JSON& params, const std::string& sessionId = {});

    // From now on events wait for deliver().
    void holdEvents();
    // Delivers the first count held events (all, by default), in order; how many.
    size_t deliver(size_t count = SIZE_MAX);
    // Sends an event at once, ahead of those held.
    void emitNow(const std::string& method, const platform::JSON& params, const std::string& sessionId = {});
    // Events go at once again, those held first.
    void stopHolding();
    // The methods of the events held, in order.
    std::vector<std::string> heldEvents();
    // Waits until the app has sent a command with the method since events were
    // held (from a call on another thread).
    void waitUntilSent(const std::string& method);
    // Runs the step once, on the thread that changed the model, right after
    // the first change after which the moment has come.
    void atMoment(std::function<bool()> moment, std::function<void()> step);
    // Runs the step once, on the sending thread, when the app next sends a
    // command with the method, before the fake takes the command: none of
    // the fake's locks is held, so the step may call tools.
    void beforeSending(const std::string& method, std::function<void()> step);

    // A page target appears, with its session attached; its target ID.
    std::string openTarget(const std::string& url, const std::string& openerId = {}, const std::string& browserContextId = {});
    // The page loads the address: loading events, the new document, the title.
    void load(const std::string& targetId, const std::string& url);
    // The page opens a dialog; the command under way in the page is held up by it.
    void openDialog(const std::string& targetId, const std::string& type, const std::string& message, const std::string& defaultPrompt = {});

    // The commands sent with that method, in order.
    std::vector<cdp::Command> sentWith(const std::string& method) const;
    // Every command sent so far, in order, forgotten from now on.
    std::vector<cdp::Command> takeSent();
    // An agent tool call, as the "agent" request makes it.
    platform::JSON call(const std::string& tool, const platform::JSON& arguments = platform::JSON::object());

    platform::JSON call(const cdp::Command& command, cdp::Deadline deadline) override;
    void post(const cdp::Command& command) override;
    void endCallsOf(const std::string& sessionId, cdp::Failure failure) override;
    bool isOpen() override { return true; }

private:
    Target& targetOfSession(const std::string& sessionId);
    platform::JSON answer(const cdp::Command& command);

    void dispatch(const platform::JSON& event);
    void reachMoment();
    void stepBeforeSending(const std::string& method);

    mutable std::recursive_mutex mutex; // the fake's state, for calls from several threads
    std::condition_variable_any sentChanged;
    bool holding = false;
    size_t sentBeforeHolding = 0;
    std::deque<platform::JSON> held;
    std::map<std::string, Responder> responders;
    std::set<std::string> sessionsEndedByDialog; // the call under way there ends when answered
    std::map<std::string, std::function<void()>> stepsBeforeSending; // by method
    int lastNumber = 0;
    std::mutex momentMutex; // guards the two below, set from one thread and reached from any
    std::function<bool()> moment;
    std::function<void()> momentStep;
};
