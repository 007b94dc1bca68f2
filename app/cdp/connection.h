// The DevTools protocol over the browser's debugging pipe: each message is one
// JSON object followed by a NUL byte, written to the browser's descriptor 3 and
// read from its descriptor 4. Any thread may call; one reader thread matches
// answers to calls and hands every event to the event handler.
#pragma once

#include "app/cdp/transport.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace cdp {

struct Connection final : Transport {
    // Called once on the reader thread when the browser's end closes.
    using ClosedHandler = std::function<void()>;

    Connection(int toBrowser, int fromBrowser, EventHandler onEvent, ClosedHandler onClosed);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    platform::JSON call(const Command& command, Deadline deadline) override;
    void post(const Command& command) override;
    void releaseCallsHeldByDialog(const std::string& sessionId) override;
    bool isOpen() override;

private:
    struct PendingCall {
        std::string sessionId;
        bool answered = false;
        bool heldByDialog = false;
        platform::JSON message;
    };

    int send(const Command& command, bool awaited);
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

} // namespace cdp
