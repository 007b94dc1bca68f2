#include "app/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace {

bool isOnSearchPath(const std::string& name)
{
    const char* searchPath = std::getenv("PATH");
    std::stringstream folders(searchPath ? searchPath : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::optional<std::vector<std::string>> clipboardCommand()
{
    if (isSet("WAYLAND_DISPLAY") && isOnSearchPath("wl-copy"))
        return std::vector<std::string> {"wl-copy", "--type", "image/png"};
    if (isSet("DISPLAY") && isOnSearchPath("xclip"))
        return std::vector<std::string> {"xclip", "-selection", "clipboard", "-t", "image/png", "-i"};
    return std::nullopt;
}

void copyToClipboard(const std::vector<std::string>& command, const std::string& bytes)
{
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    int spawnError = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (spawnError != 0) {
        close(input[1]);
        throw std::system_error(spawnError, std::generic_category(), "posix_spawnp " + command[0]);
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = write(input[1], rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            break; // the exit status tells
        rest.remove_prefix(static_cast<size_t>(written));
    }
    close(input[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " could not copy the screenshot to the clipboard");
}
