// Delivering request lines into the app's pipe and collecting answers.
//
// A line must reach the app whole. The pipe is opened non-blocking, so a long
// line (page scripts run to tens of kilobytes) may be written in pieces: the
// writer waits for the pipe to drain between pieces, and holds a lock on a file
// beside the pipe meanwhile so that lines of concurrent processes never mix.
#include "applink/applink.h"

#include "applink/wakeup.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr double launchWaitSeconds = 20;
constexpr double launchRetrySeconds = 0.5;
constexpr double answerPollSeconds = 0.1;
constexpr double writeWaitSeconds = 10;
constexpr auto staleResponseAge = std::chrono::minutes(10);

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Holds an exclusive lock on the file beside the pipe while it lives; works
// without the lock when the file cannot be opened.
struct WriterLock {
    int descriptor = -1;
    explicit WriterLock(const std::string& path)
        : descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (descriptor >= 0) {
            while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock()
    {
        if (descriptor >= 0)
            close(descriptor); // closing releases the lock
    }
};

void writeWhole(int descriptor, std::string_view bytes)
{
    double deadline = nowSeconds() + writeWaitSeconds;
    while (!bytes.empty()) {
        ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            throw std::system_error(errno, std::generic_category(), "write to the app's pipe");
        double remaining = deadline - nowSeconds();
        if (remaining <= 0)
            throw std::runtime_error("the app's pipe stayed full; the request could not be delivered whole");
        pollfd entry {descriptor, POLLOUT, 0};
        poll(&entry, 1, static_cast<int>(std::ceil(remaining * 1000)));
    }
}

std::string requestLine(const std::string& line)
{
    std::string result = line;
    for (char& character : result) {
        if (character == '\n' || character == '\r')
            character = ' ';
    }
    result += '\n';
    return result;
}

// Answers that arrived after their caller gave up would otherwise pile up.
void removeStaleResponses(const std::string& responseDirectory)
{
    std::error_code error;
    auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator entry(responseDirectory, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (!name.starts_with("response_") || !name.ends_with(".json"))
            continue;
        std::error_code timeError;
        auto modified = entry->last_write_time(timeError);
        if (!timeError && now - modified > staleResponseAge) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

} // namespace

AppLink makeAppLink(const std::string& homeDirectory, LaunchSettings launch)
{
    AppLink link;
    link.supportDirectory = homeDirectory + "/Library/Containers/" + launch.bundleIdentifier + "/Data/Library/Application Support/Corvane";
    link.pipePath = link.supportDirectory + "/cli.pipe";
    link.responseDirectory = link.supportDirectory + "/responses";
    link.launch = std::move(launch);
    return link;
}

PipeHandle::~PipeHandle()
{
    if (descriptor >= 0)
        close(descriptor);
}

std::optional<PipeHandle> openPipe(const AppLink& link)
{
    int descriptor = open(link.pipePath.c_str(), O_WRONLY | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    return PipeHandle(descriptor);
}

void sendCommandThrowing(const AppLink& link, const std::string& line)
{
    std::optional<PipeHandle> pipe = openPipe(link);
    if (!pipe) {
        std::fputs("Corvane not running - launching it...\n", stderr);
        launchApp(link.launch);
        double deadline = nowSeconds() + launchWaitSeconds;
        while (!pipe) {
            if (nowSeconds() >= deadline)
                throw BrowserTransportError::unavailable;
            sleepSeconds(launchRetrySeconds);
            pipe = openPipe(link);
        }
    }

    {
        WriterLock lock(link.pipePath + ".lock");
        writeWhole(pipe->descriptor, requestLine(line));
    }
    int descriptor = std::exchange(pipe->descriptor, -1);
    if (close(descriptor) != 0)
        throw std::system_error(errno, std::generic_category(), "close the app's pipe");
}

std::string newResponseFileName()
{
    return "response_" + platform::randomUUID() + ".json";
}

std::string requestResponseThrowing(const AppLink& link, const std::string& command, double timeoutSeconds)
{
    std::error_code ignored;
    // The app's folder holds its browser profile and logs: private from the
    // start, whether the tool or the app makes it first.
    platform::createPrivateDirectories(link.responseDirectory);
    removeStaleResponses(link.responseDirectory);

    std::string name = newResponseFileName();
    std::string path = link.responseDirectory + "/" + name;
    // Watch before sending, so that an answer written at once is not missed.
    DirectoryWatch watch = watchDirectory(link.responseDirectory);
    sendCommandThrowing(link, command + " --response-file " + name);

    double deadline = nowSeconds() + timeoutSeconds;
    for (double now = nowSeconds(); now < deadline; now = nowSeconds()) {
        std::optional<std::string> answer = platform::readFile(path);
        if (answer && !answer->empty()) {
            std::filesystem::remove(path, ignored);
            return *answer;
        }
        waitForChange(watch, std::min(answerPollSeconds, deadline - now));
    }
    std::filesystem::remove(path, ignored);
    throw BrowserTransportError::timeout;
}
