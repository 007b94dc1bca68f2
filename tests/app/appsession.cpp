/*
 * Drives a real app from a test inside a temporary home folder: launches it through the
 * command-line tool, talks to it through its pipe and response files, and stops it with its
 * browser. Processes are found through /proc, by the process number in the lock file or by the
 * home path in their command lines. Waiting is done by polling a condition up to a time limit. A
 * request writes a line naming a new response file, then polls that file for the answer.
 */
#include "tests/app/appsession.h"

#include "applink/applink.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

AppSession::AppSession(std::string tool)
    : tool(std::move(tool))
{
    supportDirectory = makeAppLink(home.path.string(), {"", CORVANE_BUNDLE_ID, ""}).supportDirectory;
}

AppSession::~AppSession()
{
    stop();
}

ToolRun AppSession::run(const std::vector<std::string>& arguments, const fs::path& workingDirectory)
{
    return runTool(tool, arguments, {.home = home.path.string(), .workingDirectory = workingDirectory});
}

std::optional<pid_t> AppSession::appProcess()
{
    std::string text = readFile(supportDirectory / "app.lock");
    if (text.empty())
        return std::nullopt;
    pid_t process = static_cast<pid_t>(std::stol(text));
    // The lock file can outlast its app, so the number in it counts only while that process runs.
    if (!isRunning(process))
        return std::nullopt;
    return process;
}

// Without a running app the first wait is skipped and counts as a stop by itself. The result is
// settled before the last kills, so leftovers that had to be killed still make it false.
bool AppSession::stop()
{
    bool stoppedByItself = true;
    if (std::optional<pid_t> process = appProcess()) {
        kill(*process, SIGTERM);
        stoppedByItself = eventually([&] { return !isRunning(*process); });
        if (!stoppedByItself)
            kill(*process, SIGKILL);
    }
    // The browser's processes all name the profile inside the home folder.
    bool browserGone = eventually([&] { return processesMentioning(home.path.string()).empty(); }, 10);
    for (pid_t leftover : processesMentioning(home.path.string()))
        kill(leftover, SIGKILL);
    return stoppedByItself && browserGone;
}

void AppSession::writeLine(const std::string& line)
{
    // With O_NONBLOCK, opening a pipe that nobody reads fails at once instead of blocking the test
    // until a reader comes.
    int descriptor = open(pipePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw std::runtime_error("the app's pipe is not open");
    std::string bytes = line + "\n";
    // One write for line and line feed: up to PIPE_BUF bytes enter a pipe as a unit, so lines of
    // several writers do not mix.
    ssize_t written = write(descriptor, bytes.data(), bytes.size());
    close(descriptor);
    if (written != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("could not write the whole line");
}

std::string AppSession::send(const std::string& command)
{
    std::string name = newResponseFileName();
    writeLine(command + " --response-file " + name);
    return name;
}

std::string AppSession::answerTo(const std::string& responseName)
{
    fs::path answer = supportDirectory / "responses" / responseName;
    std::string bytes;
    // The wait's result is dropped: after 20 seconds without an answer the returned bytes are
    // simply empty, and removing a missing file is no error.
    eventually([&] { return !(bytes = readFile(answer)).empty(); });
    fs::remove(answer);
    return bytes;
}

std::string AppSession::request(const std::string& command)
{
    return answerTo(send(command));
}

std::string AppSession::log()
{
    return readFile(supportDirectory / "Corvane.log");
}

void AppSession::writeSettings(const nlohmann::json& settings)
{
    writeFile(settingsPath(), settings.dump(2));
}

bool isRunning(pid_t process)
{
    std::string stat = readFile("/proc/" + std::to_string(process) + "/stat");
    // The state letter follows the name in parentheses, which may itself hold a ")", so the last
    // one counts: in "42 (a) b) Z 1" the letter two places on is "Z", a zombie. A stat text
    // without ")" means no such process.
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

std::vector<pid_t> processesMentioning(const std::string& text)
{
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t process = static_cast<pid_t>(std::stol(name));
        // The test's own command line may contain the text too, and stop() kills what is returned
        // here.
        if (process == getpid())
            continue;
        std::string commandLine = readFile(entry.path() / "cmdline");
        // Arguments in cmdline are separated by NUL bytes, so the text must lie within one
        // argument to be found.
        if (commandLine.find(text) != std::string::npos && isRunning(process))
            found.push_back(process);
    }
    return found;
}

bool eventually(const std::function<bool()>& condition, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Tested before the clock, so the condition is checked at least once, even with 0 seconds,
        // and once more after the last sleep.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
