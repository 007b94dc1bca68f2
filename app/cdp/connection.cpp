#include "app/cdp/connection.h"

#include "platform/log.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

using platform::JSON;

namespace cdp {

Connection::Connection(int toBrowser, int fromBrowser, EventHandler onEvent, ClosedHandler onClosed, DialogHold heldByDialog)
    : toBrowser(toBrowser)
    , fromBrowser(fromBrowser)
    , onEvent(std::move(onEvent))
    , onClosed(std::move(onClosed))
    , heldByDialog(std::move(heldByDialog))
{
    // The writer waits for the pipe to take more, never blocking in write().
    ::fcntl(toBrowser, F_SETFL, ::fcntl(toBrowser, F_GETFL) | O_NONBLOCK);
    writer = std::thread([this] { writeMessages(); });
    reader = std::thread([this] { readMessages(); });
}

Connection::~Connection()
{
    {
        std::lock_guard lock(writeMutex);
        stopping = true;
    }
    queuedToWrite.notify_all();
    if (writer.joinable())
        writer.join();
    ::close(toBrowser);
    // The browser ends its side once ours is closed; the reader then sees the end.
    if (reader.joinable())
        reader.join();
    ::close(fromBrowser);
}

bool Connection::isOpen()
{
    std::lock_guard lock(pendingMutex);
    return open;
}

int Connection::send(const Command& command, bool awaited)
{
    int identifier = 0;
    {
        std::lock_guard lock(pendingMutex);
        if (!open)
            throw Error(Failure::closed, "the browser has closed");
        // Nothing in a page answers while its dialog is open, but the call
        // that settles the dialog. Asked under this lock, so that a dialog
        // recorded just after still ends the call (endCallsOf waits for it).
        if (awaited && command.method != "Page.handleJavaScriptDialog" && !command.sessionId.empty() && heldByDialog && heldByDialog(command.sessionId))
            throw Error(Failure::heldByDialog, "a dialog in the page holds up " + command.method, command.sessionId);
        identifier = nextIdentifier++;
        if (awaited)
            pending[identifier] = {command.sessionId};
    }
    JSON message = {{"id", identifier}, {"method", command.method}, {"params", command.params}};
    if (!command.sessionId.empty())
        message["sessionId"] = command.sessionId;
    std::string bytes = message.dump(-1, ' ', false, JSON::error_handler_t::replace);
    bytes += '\0';

    {
        std::lock_guard lock(writeMutex);
        if (stopping) {
            std::lock_guard pendingLock(pendingMutex);
            pending.erase(identifier);
            throw Error(Failure::closed, "the browser has closed");
        }
        outgoing.push_back({identifier, std::move(bytes)});
    }
    queuedToWrite.notify_one();
    return identifier;
}

bool Connection::writeAll(std::string_view rest)
{
    while (!rest.empty()) {
        ssize_t written = ::write(toBrowser, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The browser reads slowly, or not at all: look again now and
            // then, so that stopping is seen.
            pollfd ready {toBrowser, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            std::lock_guard lock(writeMutex);
            if (stopping)
                return false;
            continue;
        }
        if (written <= 0)
            return false;
        rest.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void Connection::writeMessages()
{
    for (;;) {
        // A failure loses this message alone (its call ends at its deadline):
        // the thread goes on, since an exception out of it ends the app.
        try {
            Outgoing next;
            {
                std::unique_lock lock(writeMutex);
                queuedToWrite.wait(lock, [&] { return stopping || !outgoing.empty(); });
                if (stopping)
                    return;
                next = std::move(outgoing.front());
                outgoing.pop_front();
            }
            if (!writeAll(next.bytes)) {
                // The browser's end has gone; the reader sees it too and ends every call.
                std::lock_guard lock(writeMutex);
                outgoing.clear();
                stopping = true;
                return;
            }
        } catch (const std::exception& error) {
            logMessage(std::string("the browser's writer thread lost a message: ") + error.what());
        } catch (...) {
            logMessage("the browser's writer thread lost a message");
        }
    }
}

JSON Connection::call(const Command& command, Deadline deadline)
{
    if (std::this_thread::get_id() == reader.get_id())
        throw std::logic_error("the browser's reader thread called " + command.method + ", and would wait on itself");
    int identifier = send(command, true);
    std::unique_lock lock(pendingMutex);
    answered.wait_until(lock, deadline, [&] {
        const PendingCall& call = pending[identifier];
        return call.answered || call.ended || !open;
    });
    PendingCall call = std::move(pending[identifier]);
    pending.erase(identifier);
    lock.unlock();
    if (call.answered) {
        if (call.message.contains("error")) {
            const JSON& error = call.message["error"];
            std::string text = error.is_object() && error.value("message", JSON()).is_string() ? error["message"].get<std::string>() : error.dump();
            throw Error(Failure::refused, text, command.sessionId);
        }
        return call.message.value("result", JSON::object());
    }
    {
        // Not sent yet: the browser never sees it.
        std::lock_guard writeLock(writeMutex);
        std::erase_if(outgoing, [&](const Outgoing& unsent) { return unsent.identifier == identifier; });
    }
    if (call.ended == Failure::heldByDialog)
        throw Error(Failure::heldByDialog, "a dialog in the page holds up " + command.method, command.sessionId);
    if (call.ended == Failure::pageCrashed)
        throw Error(Failure::pageCrashed, "the page crashed before it answered " + command.method, command.sessionId);
    if (call.ended == Failure::pageClosed)
        throw Error(Failure::pageClosed, "the page closed before it answered " + command.method, command.sessionId);
    if (!isOpen())
        throw Error(Failure::closed, "the browser has closed", command.sessionId);
    throw Error(Failure::timedOut, "the browser did not answer " + command.method + " in time", command.sessionId);
}

void Connection::post(const Command& command)
{
    send(command, false);
}

void Connection::endCallsOf(const std::string& sessionId, Failure failure)
{
    if (sessionId.empty())
        return;
    std::lock_guard lock(pendingMutex);
    bool ended = false;
    for (auto& [identifier, call] : pending) {
        if (call.sessionId == sessionId && !call.answered && !call.ended) {
            call.ended = failure;
            ended = true;
        }
    }
    if (ended)
        answered.notify_all();
}

void Connection::deliver(const std::string& text)
{
    std::optional<JSON> message = platform::readJSON(text);
    if (!message || !message->is_object())
        return;
    if (message->contains("id") && (*message)["id"].is_number_integer()) {
        int identifier = (*message)["id"].get<int>();
        std::lock_guard lock(pendingMutex);
        auto call = pending.find(identifier);
        // A call given up on (timed out, or held by a dialog) is answered into the void.
        if (call != pending.end()) {
            call->second.answered = true;
            call->second.message = std::move(*message);
            answered.notify_all();
        }
        return;
    }
    if (message->contains("method") && onEvent)
        onEvent(*message);
}

void Connection::readMessages()
{
    std::string buffer;
    size_t start = 0;   // of the next message in the buffer
    size_t scanned = 0; // up to here the buffer holds no message's end
    char chunk[65536];
    // One message, or one read, a turn. A failure (an event handler that
    // throws, memory running out) loses that message alone: the thread goes
    // on, since an exception out of it ends the app, and the next NUL byte
    // begins the next message.
    for (;;) {
        try {
            size_t end = buffer.find('\0', scanned);
            if (end == std::string::npos) {
                buffer.erase(0, start);
                start = 0;
                scanned = buffer.size();
                ssize_t count = ::read(fromBrowser, chunk, sizeof chunk);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                buffer.append(chunk, static_cast<size_t>(count));
                continue;
            }
            std::string text = buffer.substr(start, end - start);
            start = scanned = end + 1;
            deliver(text);
        } catch (const std::exception& error) {
            logMessage(std::string("the browser's reader thread lost a message: ") + error.what());
        } catch (...) {
            logMessage("the browser's reader thread lost a message");
        }
    }
    {
        std::lock_guard lock(pendingMutex);
        open = false;
        answered.notify_all();
    }
    if (onClosed)
        onClosed();
}

} // namespace cdp
