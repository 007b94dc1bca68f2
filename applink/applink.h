// The channel to the running app: one request line into its named pipe, and
// the answer collected from a response file that the app writes.
#pragma once

#include "applink/launch.h"
#include "applink/transporterror.h"

#include <optional>
#include <string>
#include <utility>

struct AppLink {
    std::string supportDirectory;  // the app's Application Support folder in its container
    std::string pipePath;          // supportDirectory + "/cli.pipe"
    std::string responseDirectory; // supportDirectory + "/responses"
    LaunchSettings launch;
    double writeWaitSeconds = 10;  // how long a write waits for the app to drain a full pipe
};

// The link to the app with this bundle identifier for the user with this home folder.
AppLink makeAppLink(const std::string& homeDirectory, LaunchSettings launch);

// The pipe opened for non-blocking writing, or nothing when no app reads it or
// what is at the path is not a FIFO (a regular file or a symbolic link there
// is never written into).
struct PipeHandle {
    int descriptor = -1;
    explicit PipeHandle(int descriptor) : descriptor(descriptor) { }
    PipeHandle(PipeHandle&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) { }
    PipeHandle& operator=(PipeHandle&& other) noexcept
    {
        std::swap(descriptor, other.descriptor);
        return *this;
    }
    PipeHandle(const PipeHandle&) = delete;
    PipeHandle& operator=(const PipeHandle&) = delete;
    ~PipeHandle();
};
std::optional<PipeHandle> openPipe(const AppLink& link);

// The pipe, launching the app first when it is closed and trying the pipe for
// the launch's wait. Throws BrowserTransportError::unavailable when it stays
// closed.
PipeHandle openPipeLaunching(const AppLink& link);

// Writes one request line whole into the open pipe, holding the writers' lock
// on the file beside the pipe. The wait for the lock ends at the deadline (a
// steady-clock time in seconds, see nowSeconds) with
// BrowserTransportError::timeout; a line that cannot be written whole throws
// std::runtime_error or std::system_error, and the next writer ends what was
// left of it so that the app never runs a line made of two.
void writeRequestLine(const AppLink& link, PipeHandle& pipe, const std::string& line, double lockDeadline);

// Delivers one request line, launching the app first when its pipe is closed;
// waits at most lockWaitSeconds for other writers. Throws what the two steps
// above throw, or the system's error when closing the pipe fails.
void sendCommandThrowing(const AppLink& link, const std::string& line, double lockWaitSeconds = 15);

// Sends the command with a fresh response file and returns the answer's bytes.
// The time-out counts from the moment the pipe is open (a launch does not use
// it up): the wait for other writers and the wait for the answer share it.
// Throws what sendCommandThrowing throws, or BrowserTransportError::timeout
// when no answer arrives in time.
std::string requestResponseThrowing(const AppLink& link, const std::string& command, double timeoutSeconds);

// Seconds on the steady clock.
double nowSeconds();

// "response_" + a new UUID + ".json".
std::string newResponseFileName();
