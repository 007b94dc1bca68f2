// The DevTools protocol over the browser's debugging pipe: each message is one
// JSON object followed by a NUL byte, written to the browser's descriptor 3 and
// read from its descriptor 4. Any thread may call; one reader thread matches
// answers to calls and hands every event to the event handler.
#pragma once

#include "platform/json.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

// A call that the browser refused, did not answer in time, or could not get
// because the browser has gone.
struct DevToolsError : std::runtime_error {
    explicit DevToolsError(const std::string& message, bool timedOut = false)
        : std::runtime_error(message)
        , timedOut(timedOut)
    {
    }
    bool timedOut; // the browser may still carry the command out
};

struct DevToolsConnection {
    // Called on the reader thread for each event (a message with "method");
    // it must not call back into the connection and wait.
    using EventHandler = std::function<void(const platform::JSON& message)>;
    // Called once on the reader thread when the browser's end closes.
    using ClosedHandler = std::function<void()>;

    DevToolsConnection(int toBrowser, int fromBrowser, EventHandler onEvent, ClosedHandler onClosed);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Sends a command and waits for its "result"; throws DevToolsError with the
    // browser's message when it answers with "error".
    platform::JSON call(const std::string& method, const platform::JSON& params = platform::JSON::object(), const std::string& sessionId = {}, double timeoutSeconds = 30);
    // Sends a command whose answer nobody needs.
    void post(const std::string& method, const platform::JSON& params = platform::JSON::object(), const std::string& sessionId = {});

    bool isOpen();

private:
    struct PendingCall {
        bool answered = false;
        platform::JSON message;
    };

    int send(const std::string& method, const platform::JSON& params, const std::string& sessionId, bool awaited);
    void readMessages();
    void deliver(const std::string& text);

    int toBrowser;
    int fromBrowser;
    EventHandler onEvent;
    ClosedHandler onClosed;
    std::mutex writeMutex;
    std::mutex pendingMutex;
    std::condition_variable answered;
    std::map<int, PendingCall> pending;
    int nextIdentifier = 1;
    bool open = true;
    std::thread reader;
};
