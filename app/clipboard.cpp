/*
 * Chooses a clipboard program by the session's environment and the search path, then runs it as a
 * child process and feeds it the image through a pipe, judging success by its exit status.
 */
#include "app/clipboard.h"

#include "platform/process.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value && *value;
}

} // namespace

std::optional<std::vector<std::string>> clipboardCommand()
{
    // Tried first, because a Wayland session often sets DISPLAY too, for X11 programs.
    if (isSet("WAYLAND_DISPLAY") && platform::findOnSearchPath("wl-copy"))
        return std::vector<std::string> {"wl-copy", "--type", "image/png"};
    if (isSet("DISPLAY") && platform::findOnSearchPath("xclip"))
        return std::vector<std::string> {"xclip", "-selection", "clipboard", "-t", "image/png", "-i"};
    return std::nullopt;
}

void copyToClipboard(const std::vector<std::string>& command, const std::string& bytes)
{
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        platform::throwSystemError("pipe2");
    platform::ProcessPlan plan {command[0], {command.begin() + 1, command.end()}};
    plan.descriptors = {platform::copyOf(STDIN_FILENO, input[0]), platform::openedFile(STDOUT_FILENO, "/dev/null", O_WRONLY)};
    pid_t child = -1;
    try {
        child = platform::startProcess(plan);
    } catch (...) {
        close(input[0]);
        close(input[1]);
        throw;
    }
    // The parent gives up its read end, so that a write fails once the child is gone instead of
    // blocking on a full pipe.
    close(input[0]);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = write(input[1], rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            break; // the exit status tells
        rest.remove_prefix(static_cast<size_t>(written));
    }
    // Closing the write end tells the child that the image is complete. It must come before the
    // wait, or a child reading to the end would never exit.
    close(input[1]);
    if (platform::waitForExit(child) != 0)
        throw std::runtime_error(command[0] + " could not copy the screenshot to the clipboard");
}
