// Corvane for Linux: the app at the far end of corvctl's pipe, carrying out
// each request in a Chromium that it starts and drives over the DevTools pipe.
//
// The main thread owns the command pipe and reads it without pause; every
// request runs on a thread of its own, so a long "wait" holds up nothing, and
// answers go to each request's own file. One app runs per user (a lock file).
#include "app/answerfile.h"
#include "app/applog.h"
#include "app/browser.h"
#include "app/browserprocess.h"
#include "app/commandpipe.h"
#include "app/navigation.h"
#include "app/requests.h"
#include "app/settings.h"
#include "applink/applink.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr double browserCloseSeconds = 3;
constexpr double browserExitSeconds = 5;
constexpr auto requestDrainTime = std::chrono::seconds(2);
constexpr auto startPageLoadTime = std::chrono::seconds(5);

struct AppOptions {
    WindowMode windowMode = WindowMode::automatic;
};

std::optional<AppOptions> parseOptions(int argc, char** argv)
{
    AppOptions options;
    for (int index = 1; index < argc; ++index) {
        std::string_view option = argv[index];
        if (option == "--headless")
            options.windowMode = WindowMode::headless;
        else if (option == "--window")
            options.windowMode = WindowMode::window;
        else
            return std::nullopt;
    }
    return options;
}

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

[[noreturn]] void failStartUp(const std::string& message)
{
    logMessage("Corvane cannot start: " + message);
    std::_Exit(1);
}

std::string systemErrorText(const std::string& call)
{
    return call + ": " + std::strerror(errno);
}

// Creates the folder and its parents, the new ones readable only by the user.
void createPrivateFolder(const std::string& path)
{
    std::filesystem::path partial;
    for (const auto& component : std::filesystem::path(path)) {
        partial /= component;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            failStartUp(systemErrorText("mkdir " + partial.string()));
    }
}

// Holds the single-instance lock; nothing when another app holds it.
std::optional<int> takeInstanceLock(const std::string& path)
{
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        failStartUp(systemErrorText("open " + path));
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        failStartUp(systemErrorText("flock " + path));
    }
    std::string processIdentifier = std::to_string(getpid()) + "\n";
    if (ftruncate(descriptor, 0) != 0 || write(descriptor, processIdentifier.data(), processIdentifier.size()) < 0)
        logMessage(systemErrorText("write " + path));
    return descriptor;
}

// The start page in the bundle's Resources folder, beside the MacOS folder.
std::string startPageAddress(const char* argument0)
{
    std::filesystem::path executable = platform::resolvingSymlinks(platform::executablePath(argument0));
    std::filesystem::path startPage = executable.parent_path().parent_path() / "Resources" / "start.html";
    std::error_code error;
    return std::filesystem::exists(startPage, error) ? fileAddress(startPage.string()) : "about:blank";
}

struct Running {
    Browser browser;
    std::mutex processMutex;
    BrowserProcess process;
    int exitSignal = -1; // written to when the browser is gone
    std::atomic<int> requestsInFlight {0};
};

void startBrowserAndFollow(Running& running, BrowserOptions options, std::string startAddress)
{
    Browser& browser = running.browser;
    try {
        BrowserProcess process = startBrowser(options);
        int exitSignal = running.exitSignal;
        auto connection = std::make_unique<DevToolsConnection>(
            process.toBrowser, process.fromBrowser,
            [&browser](const platform::JSON& message) { handleBrowserEvent(browser, message); },
            [exitSignal] {
                char byte = 1;
                (void)!write(exitSignal, &byte, 1);
            });
        {
            std::lock_guard lock(running.processMutex);
            running.process = process;
            browser.devtools = std::move(connection);
        }
        followTargets(browser);
        // The browser starts on a blank page and the app loads the start page
        // itself, so that the first answers see it whole, title and all.
        try {
            std::string firstTab = activeTab(browser);
            navigate(browser, sessionFor(browser, firstTab), startAddress);
            waitForLoad(browser, firstTab, std::chrono::steady_clock::now() + startPageLoadTime);
        } catch (const DevToolsError& error) {
            logMessage(std::string("the start page did not load: ") + error.what());
        }
        markReady(browser);
        logMessage("the browser is up");
    } catch (const std::exception& error) {
        logMessage(std::string("the browser could not start: ") + error.what());
        {
            std::lock_guard lock(browser.mutex);
            browser.startFailure = error.what();
            browser.changed.notify_all();
        }
        char byte = 1;
        (void)!write(running.exitSignal, &byte, 1);
    }
}

void handleLine(Running& running, AppContext& context, const std::string& responseDirectory, const std::string& line)
{
    std::optional<RequestLine> request = parseRequestLine(line);
    if (!request) {
        logMessage("ignored a request without a response file: " + line.substr(0, 200));
        return;
    }
    if (!isAcceptedResponseName(request->responseName)) {
        logMessage("refused a request whose response file name is not response_<UUID>.json: '" + request->responseName.substr(0, 200) + "'");
        return;
    }
    ++running.requestsInFlight;
    std::thread([&running, &context, responseDirectory, request = std::move(*request)] {
        std::string answer = answerRequest(context, request);
        try {
            writeAnswerFile(responseDirectory, request.responseName, answer);
        } catch (const std::exception& error) {
            logMessage(std::string("could not write an answer: ") + error.what());
        }
        --running.requestsInFlight;
    }).detach();
}

[[noreturn]] void shutDown(Running& running, CommandPipe& pipe, int status)
{
    removeCommandPipe(pipe);
    BrowserProcess process;
    DevToolsConnection* devtools = nullptr;
    {
        std::lock_guard lock(running.processMutex);
        process = running.process;
        devtools = running.browser.devtools.get();
    }
    if (devtools && devtools->isOpen()) {
        try {
            devtools->call("Browser.close", platform::JSON::object(), {}, browserCloseSeconds);
        } catch (const DevToolsError&) {
            // It may close before it answers.
        }
    }
    stopBrowser(process, browserExitSeconds);
    auto drainDeadline = std::chrono::steady_clock::now() + requestDrainTime;
    while (running.requestsInFlight > 0 && std::chrono::steady_clock::now() < drainDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    logMessage("Corvane has stopped");
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<AppOptions> options = parseOptions(argc, argv);
    if (!options) {
        std::fputs("usage: Corvane [--headless | --window]\n", stderr);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    AppLink link = makeAppLink(platform::homeDirectory(), {"", CORVANE_BUNDLE_ID, ""});
    createPrivateFolder(link.supportDirectory);
    std::optional<int> lock = takeInstanceLock(link.supportDirectory + "/app.lock");
    if (!lock) {
        logMessage("Corvane is already running for this user");
        return 0;
    }
    createPrivateFolder(link.responseDirectory);
    // An older tool may have made the folders first, with the usual
    // permissions; they hold the browser profile and the logs.
    for (const std::string& folder : {link.supportDirectory, link.responseDirectory}) {
        if (chmod(folder.c_str(), 0700) != 0)
            failStartUp(systemErrorText("chmod " + folder));
    }
    writeDefaultSettingsIfMissing(settingsPath(link.supportDirectory));

    WindowMode windowMode = options->windowMode;
    if (windowMode == WindowMode::automatic)
        windowMode = readSettings(settingsPath(link.supportDirectory)).windowMode;
    bool headless = windowMode == WindowMode::headless || (windowMode == WindowMode::automatic && !hasDisplay());

    // Signals are taken through a descriptor, so every thread made from here on blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0)
        failStartUp(systemErrorText("signalfd"));
    int browserGone[2];
    if (pipe2(browserGone, O_CLOEXEC) != 0)
        failStartUp(systemErrorText("pipe2"));

    CommandPipe pipe;
    try {
        pipe = openCommandPipe(link.pipePath);
    } catch (const std::exception& error) {
        failStartUp(error.what());
    }

    static Running running;
    running.exitSignal = browserGone[1];
    running.browser.headless = headless;
    static AppContext context {running.browser, link.supportDirectory};

    BrowserOptions browserOptions;
    browserOptions.executable = findBrowserExecutable();
    browserOptions.profileDirectory = link.supportDirectory + "/Browser Profile";
    browserOptions.logPath = link.supportDirectory + "/browser.log";
    browserOptions.headless = headless;
    browserOptions.withoutSandbox = geteuid() == 0; // Chromium refuses its sandbox as root
    logMessage("Corvane " PROJECT_VERSION " starting " + browserOptions.executable + (headless ? " headless" : " with a window"));
    std::thread(startBrowserAndFollow, std::ref(running), browserOptions, startPageAddress(argc > 0 ? argv[0] : "")).detach();

    LineBuffer lines;
    std::string responseDirectory = link.responseDirectory;
    for (;;) {
        pollfd entries[] = {{pipe.reader, POLLIN, 0}, {signals, POLLIN, 0}, {browserGone[0], POLLIN, 0}};
        if (poll(entries, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            logMessage(systemErrorText("poll"));
            shutDown(running, pipe, 1);
        }
        if (entries[1].revents & POLLIN) {
            signalfd_siginfo information {};
            (void)!read(signals, &information, sizeof information);
            logMessage(std::string("stopping on ") + strsignal(static_cast<int>(information.ssi_signo)));
            shutDown(running, pipe, 0);
        }
        if (entries[2].revents & POLLIN) {
            logMessage("the browser has exited; Corvane stops with it");
            shutDown(running, pipe, 1);
        }
        if (entries[0].revents & POLLIN) {
            char chunk[65536];
            ssize_t count = read(pipe.reader, chunk, sizeof chunk);
            if (count > 0) {
                for (const std::string& line : takeLines(lines, std::string_view(chunk, static_cast<size_t>(count))))
                    handleLine(running, context, responseDirectory, line);
            }
        }
    }
}
