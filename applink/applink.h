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
};

// The link to the app with this bundle identifier for the user with this home folder.
AppLink makeAppLink(const std::string& homeDirectory, LaunchSettings launch);

// The pipe opened for non-blocking writing, or nothing when no app reads it.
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

// Delivers one request line, launching the app first when its pipe is closed.
// Throws BrowserTransportError::unavailable when the app cannot be reached, or
// std::system_error when the line cannot be written whole.
void sendCommandThrowing(const AppLink& link, const std::string& line);

// Sends the command with a fresh response file and returns the answer's bytes.
// Throws what sendCommandThrowing throws, or BrowserTransportError::timeout
// when no answer arrives within the time-out (counted from the write).
std::string requestResponseThrowing(const AppLink& link, const std::string& command, double timeoutSeconds);

// "response_" + a new UUID + ".json".
std::string newResponseFileName();
