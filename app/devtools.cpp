/*
 * Carries DevTools messages over two pipe descriptors, which the connection owns and closes. A
 * call takes a number and files a pending entry under pendingMutex, writes its message under
 * writeMutex, then sleeps; the reader thread splits the incoming bytes into messages, fills the
 * entry with the same number and wakes the callers. Events go from the reader straight to the
 * handler. When the browser's end closes, the reader marks the connection closed and the calls
 * still waiting fail.
 */
#include "app/devtools.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

using platform::JSON;

DevToolsConnection::DevToolsConnection(int toBrowser, int fromBrowser, EventHandler onEvent, ClosedHandler onClosed)
    : toBrowser(toBrowser)
    , fromBrowser(fromBrowser)
    , onEvent(std::move(onEvent))
    , onClosed(std::move(onClosed))
{
    // Started in the body, once the members the thread uses are initialized.
    reader = std::thread([this] { readMessages(); });
}

DevToolsConnection::~DevToolsConnection()
{
    {
        // The lock lets a message under way finish before the descriptor closes. A send that comes
        // later finds -1 and throws, instead of writing to a number the system may have given to
        // another file.
        std::lock_guard lock(writeMutex);
        if (toBrowser >= 0)
            ::close(toBrowser);
        toBrowser = -1;
    }
    // The browser ends its side once ours is closed; the reader then sees the end.
    if (reader.joinable())
        reader.join();
    ::close(fromBrowser);
}

bool DevToolsConnection::isOpen()
{
    std::lock_guard lock(pendingMutex);
    return open;
}

int DevToolsConnection::send(const std::string& method, const JSON& params, const std::string& sessionId, bool awaited)
{
    int identifier = 0;
    {
        std::lock_guard lock(pendingMutex);
        if (!open)
            throw DevToolsError("the browser has closed");
        identifier = nextIdentifier++;
        // Filed before the message is written, since the answer may arrive before send returns and
        // deliver drops an answer without an entry.
        if (awaited)
            pending[identifier] = {};
    }
    JSON message = {{"id", identifier}, {"method", method}, {"params", params}};
    if (!sessionId.empty())
        message["sessionId"] = sessionId;
    // Bytes that are not valid UTF-8 are replaced, where the default would throw. The dump escapes
    // control characters, so the NUL added next is the only one in the message.
    std::string bytes = message.dump(-1, ' ', false, JSON::error_handler_t::replace);
    bytes += '\0';

    // Held for the whole message: one write may take just a part, and another thread's bytes in
    // between would mix two messages.
    std::lock_guard lock(writeMutex);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = toBrowser < 0 ? -1 : ::write(toBrowser, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            std::lock_guard pendingLock(pendingMutex);
            pending.erase(identifier);
            throw DevToolsError("the browser has closed");
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    return identifier;
}

JSON DevToolsConnection::call(const std::string& method, const JSON& params, const std::string& sessionId, double timeoutSeconds)
{
    int identifier = send(method, params, sessionId, true);
    std::unique_lock lock(pendingMutex);
    // Counted from here, so the time spent writing the command is not part of it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    // An answer to one call wakes them all, so each checks its own entry.
    bool done = answered.wait_until(lock, deadline, [&] { return pending[identifier].answered || !open; });
    JSON message = std::move(pending[identifier].message);
    bool wasAnswered = pending[identifier].answered;
    // With the entry gone, an answer that comes after the timeout is dropped.
    pending.erase(identifier);
    if (!done)
        throw DevToolsError("the browser did not answer " + method + " in time", true);
    // The wait ended early without an answer, so the connection has closed; an answer that came
    // before the close still counts.
    if (!wasAnswered)
        throw DevToolsError("the browser has closed");
    if (message.contains("error")) {
        const JSON& error = message["error"];
        std::string text = error.is_object() && error.value("message", JSON()).is_string() ? error["message"].get<std::string>() : error.dump();
        throw DevToolsError(text);
    }
    return message.value("result", JSON::object());
}

void DevToolsConnection::post(const std::string& method, const JSON& params, const std::string& sessionId)
{
    send(method, params, sessionId, false);
}

void DevToolsConnection::deliver(const std::string& text)
{
    std::optional<JSON> message = platform::readJSON(text);
    if (!message || !message->is_object())
        return;
    // Answers to posted commands end here too, with no entry to fill.
    if (message->contains("id") && (*message)["id"].is_number_integer()) {
        int identifier = (*message)["id"].get<int>();
        std::lock_guard lock(pendingMutex);
        auto call = pending.find(identifier);
        if (call != pending.end()) {
            call->second.answered = true;
            call->second.message = std::move(*message);
            answered.notify_all();
        }
        return;
    }
    // No lock is held at this point, so the handler may post commands.
    if (message->contains("method") && onEvent)
        onEvent(*message);
}

void DevToolsConnection::readMessages()
{
    std::string buffer;
    size_t scanned = 0;
    char chunk[65536];
    for (;;) {
        ssize_t count = ::read(fromBrowser, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        buffer.append(chunk, static_cast<size_t>(count));
        size_t start = 0;
        // Bytes already searched are not searched again. If "A\0B" arrives, "A" is delivered, "B"
        // stays and scanned is 1; when "C\0" follows, the search starts at 1, finds the NUL at 2
        // and delivers "BC".
        for (size_t end; (end = buffer.find('\0', scanned)) != std::string::npos; scanned = start) {
            deliver(buffer.substr(start, end - start));
            start = end + 1;
        }
        buffer.erase(0, start);
        scanned = buffer.size();
    }
    {
        // Changed under the lock, so that a call cannot miss it between checking open and going to
        // sleep.
        std::lock_guard lock(pendingMutex);
        open = false;
        answered.notify_all();
    }
    if (onClosed)
        onClosed();
}
