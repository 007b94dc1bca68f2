// The browser reads DevTools messages from descriptor 3 and writes to 4. A
// fresh pipe() may hand out 3 and 4 themselves, and dup2 of a descriptor onto
// itself keeps its close-on-exec flag, so both ends are first copied above 10
// and only those copies are moved onto 3 and 4 in the child.
#include "app/cdp/browserprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

[[noreturn]] void throwSystemError(const char* call, int error)
{
    throw std::system_error(error, std::generic_category(), call);
}

int highCopy(int descriptor)
{
    int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
    if (copy < 0)
        throwSystemError("fcntl(F_DUPFD_CLOEXEC)", errno);
    return copy;
}

bool isExecutable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> browserArguments(const BrowserOptions& options)
{
    std::vector<std::string> arguments = {
        "--remote-debugging-pipe",
        "--user-data-dir=" + options.profileDirectory,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--password-store=basic",
    };
    if (options.headless) {
        arguments.push_back("--headless");
        arguments.push_back("--disable-gpu");
        arguments.push_back("--window-size=1280,800");
    }
    if (options.withoutSandbox)
        arguments.push_back("--no-sandbox");
    // One blank tab, never a restored session or a new-tab page; the app loads the start page.
    arguments.push_back("about:blank");
    return arguments;
}

BrowserProcess startBrowser(const BrowserOptions& options)
{
    int commands[2];  // we write, the browser reads (its descriptor 3)
    int messages[2];  // the browser writes (its descriptor 4), we read
    if (pipe2(commands, O_CLOEXEC) != 0)
        throwSystemError("pipe2", errno);
    if (pipe2(messages, O_CLOEXEC) != 0) {
        int error = errno;
        close(commands[0]);
        close(commands[1]);
        throwSystemError("pipe2", error);
    }
    int childCommands = highCopy(commands[0]);
    int childMessages = highCopy(messages[1]);
    close(commands[0]);
    close(messages[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childCommands, 3);
    posix_spawn_file_actions_adddup2(&actions, childMessages, 4);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGTERM);
    sigaddset(&defaultSignals, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> arguments = browserArguments(options);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.executable.c_str()));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    int spawnError = posix_spawn(&child, options.executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(childCommands);
    close(childMessages);
    if (spawnError != 0) {
        close(commands[1]);
        close(messages[0]);
        throwSystemError(("posix_spawn " + options.executable).c_str(), spawnError);
    }
    return {child, commands[1], messages[0]};
}

void stopBrowser(const BrowserProcess& process, double graceSeconds)
{
    if (process.processIdentifier <= 0)
        return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    for (;;) {
        int status = 0;
        pid_t result = waitpid(process.processIdentifier, &status, WNOHANG);
        if (result == process.processIdentifier || (result < 0 && errno == ECHILD))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-process.processIdentifier, SIGKILL);
            waitpid(process.processIdentifier, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Helpers that outlived the browser itself go with it.
    kill(-process.processIdentifier, SIGKILL);
}

std::string findBrowserExecutable()
{
    const char* searchPath = std::getenv("PATH");
    std::string folders = searchPath && *searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : {"chromium", "chromium-browser", "google-chrome-stable", "google-chrome"}) {
        std::stringstream stream(folders);
        for (std::string folder; std::getline(stream, folder, ':');) {
            if (!folder.empty() && isExecutable(folder + "/" + name))
                return folder + "/" + name;
        }
    }
    return "/usr/bin/chromium";
}
