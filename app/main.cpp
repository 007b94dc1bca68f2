// Corvane for Linux: the app at the far end of corvctl's pipe, carrying out
// each request in a Chromium that it starts and drives over the DevTools pipe.
//
// A request flows pipe line → request (host/) → verb or tool row (tools/) →
// model (model/) → DevTools call (cdp/) → answer file (host/). The main
// thread owns the command pipe and reads it without pause; a bounded pool of
// workers carries out the requests, so a long "wait" holds up nothing, and
// answers go to each request's own file. One app runs per user (a lock file).
#include "platform/log.h"
#include "app/cdp/browserprocess.h"
#include "app/cdp/browserwindow.h"
#include "app/cdp/connection.h"
#include "app/host/answerfile.h"
#include "app/host/commandpipe.h"
#include "app/host/instancelock.h"
#include "platform/workerpool.h"
#include "app/model/navigation.h"
#include "app/model/tabs.h"
#include "app/screen/screen.h"
#include "app/settings.h"
#include "app/tools/answers.h"
#include "app/host/dispatcher.h"
#include "applink/applink.h"
#include "platform/platform.h"
#include "platform/userfolders.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr double browserCloseSeconds = 3;
constexpr double browserExitSeconds = 5;
constexpr double startPageLoadSeconds = 5;
constexpr double lastVisitsSeconds = 5;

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

// The start page in the bundle's Resources folder, beside the MacOS folder.
std::string startPageAddress(const char* argument0)
{
    std::filesystem::path executable = platform::resolvingSymlinks(platform::executablePath(argument0));
    std::filesystem::path startPage = executable.parent_path().parent_path() / "Resources" / "start.html";
    std::error_code error;
    return std::filesystem::exists(startPage, error) ? fileAddress(startPage.string()) : "about:blank";
}

constexpr const char* storeFileName = "bookmarks-history.sqlite";

constexpr size_t requestWorkers = 16;
constexpr size_t longestRequestQueue = 1024;

struct Running {
    Browser browser;
    std::mutex processMutex; // guards the two below
    BrowserProcess process;
    std::unique_ptr<cdp::Connection> connection;
    int exitSignal = -1; // written to when the browser is gone
    WorkerPool workers {requestWorkers, longestRequestQueue};
};

void signalBrowserGone(int exitSignal)
{
    char byte = 1;
    (void)!write(exitSignal, &byte, 1);
}

void startBrowserAndFollow(Running& running, BrowserOptions options)
{
    Browser& browser = running.browser;
    try {
        BrowserProcess process = startBrowser(options);
        int exitSignal = running.exitSignal;
        auto connection = std::make_unique<cdp::Connection>(
            process.toBrowser, process.fromBrowser,
            [&browser](const platform::JSON& event) { handleEvent(browser, event); },
            [exitSignal] { signalBrowserGone(exitSignal); },
            [&browser](const std::string& sessionId) { return browser.model.sessionHeldByDialog(sessionId); });
        {
            std::lock_guard lock(running.processMutex);
            running.process = process;
            browser.transport = connection.get();
            running.connection = std::move(connection);
        }
        followBrowser(browser);
        // The browser starts on a blank page and the app loads the start page
        // itself, so that the first answers see it whole, title and all.
        try {
            PageRecord first = focusedPage(browser);
            navigate(browser, first, browser.startAddress);
            waitForLoad(browser, first.pageId, cdp::after(startPageLoadSeconds));
        } catch (const std::exception& error) {
            logMessage(std::string("the start page did not load: ") + error.what());
        }
        keepSparePageReady(browser);
        markReady(browser);
        logMessage("the browser is up");
    } catch (const std::exception& error) {
        logMessage(std::string("the browser could not start: ") + error.what());
        markStartFailed(browser, error.what());
        signalBrowserGone(running.exitSignal);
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
    auto answer = [responseDirectory, responseName = request->responseName](const std::string& bytes) {
        try {
            writeAnswerFile(responseDirectory, responseName, bytes);
        } catch (const std::exception& error) {
            logMessage(std::string("could not write an answer: ") + error.what());
        }
    };
    if (!queueRequest(running.workers, context, *request, answer))
        answer(errorAnswer("Corvane is busy with too many requests; try again in a moment"));
}

[[noreturn]] void shutDown(Running& running, CommandPipe& pipe, int status)
{
    removeCommandPipe(pipe);
    // Waits end at once; calls to the browser end when it has gone.
    running.browser.changes.stop();
    cdp::Transport* transport = running.browser.transport.load();
    if (transport && transport->isOpen()) {
        try {
            cdp::closeBrowser(*transport, browserCloseSeconds);
        } catch (const cdp::Error&) {
            // It may close before it answers.
        }
    }
    BrowserProcess process;
    {
        std::lock_guard lock(running.processMutex);
        process = running.process;
    }
    stopBrowser(process, browserExitSeconds);
    running.workers.stop();
    running.browser.preparations.stop();
    // The last visits are kept, unless the database holds them up.
    if (!running.browser.visits.flush(cdp::after(lastVisitsSeconds)))
        logMessage("the last visits were not all written to history in time");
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
    try {
        createPrivateFolder(link.supportDirectory);
        if (!takeInstanceLock(link.supportDirectory + "/app.lock")) {
            logMessage("Corvane is already running for this user");
            return 0;
        }
        createPrivateFolder(link.responseDirectory);
    } catch (const std::exception& error) {
        failStartUp(error.what());
    }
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
    running.browser.keepsSparePage = headless;
    // With a window, the app reaches the browser's screen itself, to keep
    // hidden pages' windows off it (model/offscreen.h).
    if (!headless) {
        running.browser.screen = screen::connectToScreen();
        if (!running.browser.screen)
            logMessage("no X display to reach: presses in hidden pages are made of their own events");
    }
    running.browser.startAddress = startPageAddress(argc > 0 ? argv[0] : "");
    running.browser.downloads.setFolders(link.supportDirectory + "/Downloads in progress", platform::userDownloadFolder(platform::homeDirectory()));
    static AppContext context {running.browser, link.supportDirectory};
    // Bookmarks and history; a damaged file is moved aside and pages work without it.
    running.browser.store.open(link.supportDirectory + "/" + storeFileName);

    BrowserOptions browserOptions;
    browserOptions.executable = findBrowserExecutable();
    browserOptions.profileDirectory = link.supportDirectory + "/Browser Profile";
    browserOptions.logPath = link.supportDirectory + "/browser.log";
    browserOptions.headless = headless;
    browserOptions.withoutSandbox = geteuid() == 0; // Chromium refuses its sandbox as root
    logMessage("Corvane " PROJECT_VERSION " starting " + browserOptions.executable + (headless ? " headless" : " with a window"));
    std::thread(startBrowserAndFollow, std::ref(running), browserOptions).detach();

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
