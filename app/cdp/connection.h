// The DevTools protocol over the browser's debugging pipe: each message is one
// JSON object followed by a NUL byte, written to the browser's descriptor 3 and
// read from its descriptor 4. Any thread may call; one reader thread matches
// answers to calls and hands every event to the event handler, and one writer
// thread sends what the others queue, so that no caller, and never the reader,
// waits on a browser that has stopped reading: a call waits at most until its
// deadline, and takes its unsent command back when that passes. A failure in
// either thread (an event handler that throws, memory running out) is logged
// and loses one message, never the thread. A call from the reader thread
// would wait on itself, and is refused as a programming error
// (std::logic_error). It keeps no record of dialogs: before each call it
// asks whether one holds the page (DialogHold).
#pragma once

#include "app/cdp/transport.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace cdp {

struct Connection final : Transport {
    // Called once on the reader thread when the browser's end closes.
    using ClosedHandler = std::function<void()>;

    Connection(int toBrowser, int fromBrowser, EventHandler onEvent, ClosedHandler onClosed, DialogHold heldByDialog);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    platform::JSON call(const Command& command, Deadline deadline) override;
    void post(const Command& command) override;
    void endCallsOf(const std::string& sessionId, Failure failure) override;
    bool isOpen() override;

private:
    struct PendingCall {
        std::string sessionId;
        bool answered = false;
        std::optional<Failure> ended; // by the page, before an answer came
        platform::JSON message;
    };

    struct Outgoing {
        int identifier = 0;
        std::string bytes;
    };

    int send(const Command& command, bool awaited);
    void readMessages();
    void writeMessages();
    // Writes the bytes whole; false when the browser's end has closed or the connection stops.
    bool writeAll(std::string_view bytes);
    void deliver(const std::string& text);

    int toBrowser;
    int fromBrowser;
    EventHandler onEvent;
    ClosedHandler onClosed;
    DialogHold heldByDialog;
    std::mutex writeMutex; // guards the two below
    std::condition_variable queuedToWrite;
    std::deque<Outgoing> outgoing;
    bool stopping = false;
    std::mutex pendingMutex;
    std::condition_variable answered;
    std::map<int, PendingCall> pending;
    int nextIdentifier = 1;
    bool open = true;
    std::thread reader;
    std::thread writer;
};

} // namespace cdp
