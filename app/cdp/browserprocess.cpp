// The browser reads DevTools messages from descriptor 3 and writes to 4; the
// platform's spawner puts our pipe ends there.
#include "app/cdp/browserprocess.h"

#include "platform/process.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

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
        // Agents work in pages the person does not look at: those must draw,
        // run their timers and answer captures as the page in front does.
        "--disable-renderer-backgrounding",
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        // A capture reads the page from a surface drawn for it, not the
        // window's: an agent's screenshots come back sooner.
        "--enable-features=CDPScreenshotNewSurface",
        // Every new window would load two pages of the browser's own for its
        // address bar's suggestions, some two seconds of processor time that
        // a page the app opens (each in a window of its own when headless)
        // waits behind; the address bar keeps its plain suggestion list.
        "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup",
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
        platform::throwSystemError("pipe2");
    if (pipe2(messages, O_CLOEXEC) != 0) {
        int error = errno;
        close(commands[0]);
        close(commands[1]);
        platform::throwSystemError("pipe2", error);
    }
    platform::ProcessPlan plan {options.executable, browserArguments(options)};
    plan.descriptors = {
        platform::openedFile(STDIN_FILENO, "/dev/null", O_RDONLY),
        platform::openedFile(STDOUT_FILENO, options.logPath, O_WRONLY | O_CREAT | O_TRUNC),
        platform::sameAs(STDERR_FILENO, STDOUT_FILENO),
        platform::copyOf(3, commands[0]),
        platform::copyOf(4, messages[1]),
    };
    plan.newProcessGroup = true;
    pid_t child = -1;
    try {
        child = platform::startProcess(plan);
    } catch (...) {
        for (int end : {commands[0], commands[1], messages[0], messages[1]})
            close(end);
        throw;
    }
    close(commands[0]);
    close(messages[1]);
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
    for (const char* name : {"chromium", "chromium-browser", "google-chrome-stable", "google-chrome"}) {
        if (std::optional<std::string> path = platform::findOnSearchPath(name))
            return *path;
    }
    return "/usr/bin/chromium";
}
