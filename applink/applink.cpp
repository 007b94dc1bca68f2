// Delivering request lines into the app's pipe and collecting answers.
//
// A line must reach the app whole. The pipe is opened non-blocking, so a long
// line (page scripts run to tens of kilobytes) may be written in pieces: the
// writer waits for the pipe to drain between pieces, and holds a lock on a file
// beside the pipe meanwhile so that lines of concurrent processes never mix.
//
// A writer that gives up, or dies, partway through a line leaves a fragment in
// the pipe that the next line would be glued onto. So each writer marks the
// lock file before its first byte and clears the mark once its line is
// through; a writer that finds the mark set first ends the fragment with a
// response-file clause that names no file, which the app refuses, and the line
// feed that ends the app's line.
#include "applink/applink.h"

#include "applink/wakeup.h"
#include "platform/platform.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr double launchRetrySeconds = 0.5;
constexpr double answerPollSeconds = 0.1;
constexpr double lockRetrySeconds = 0.005;
constexpr auto staleResponseAge = std::chrono::minutes(10);

// Ends whatever a failed writer left in the pipe as a line the app refuses.
constexpr std::string_view fragmentEnd = " --response-file \n";
constexpr std::string_view partialMark = "partial line in the pipe\n";

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The writers' lock on the file beside the pipe, held while the value lives.
// Without a descriptor the writer goes on unprotected, as it has said.
struct WriterLock {
    int descriptor = -1;
    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock()
    {
        if (descriptor >= 0)
            close(descriptor); // closing releases the lock
    }

    bool partialLineLeft() const
    {
        char first = 0;
        return descriptor >= 0 && pread(descriptor, &first, 1, 0) == 1;
    }
    void markPartialLine() const
    {
        if (descriptor >= 0 && pwrite(descriptor, partialMark.data(), partialMark.size(), 0) != static_cast<ssize_t>(partialMark.size()))
            platform::throwSystemError("pwrite " + std::string(partialMark.substr(0, partialMark.size() - 1)));
    }
    void clearMark() const
    {
        // Should this fail, the next writer ends a line that is already whole:
        // the app refuses the empty line that makes.
        if (descriptor >= 0)
            (void)!ftruncate(descriptor, 0);
    }
};

void warnUnprotected(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "Warning: could not lock %s (%s); the request is sent without the lock\n", path.c_str(), reason.c_str());
}

// Waits for the lock until the deadline (then BrowserTransportError::timeout).
void lockWriters(WriterLock& lock, const std::string& path, double deadline)
{
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        warnUnprotected(path, std::system_error(errno, std::generic_category(), "open").what());
        return;
    }
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            warnUnprotected(path, std::system_error(errno, std::generic_category(), "flock").what());
            close(descriptor);
            return;
        }
        double remaining = deadline - nowSeconds();
        if (remaining <= 0) {
            close(descriptor);
            throw BrowserTransportError::timeout;
        }
        sleepSeconds(std::min(lockRetrySeconds, remaining));
    }
    lock.descriptor = descriptor;
}

// Writes the bytes whole, waiting up to the seconds for the pipe to drain
// while it is full; counts what went through in written.
void writeWhole(int descriptor, std::string_view bytes, double waitSeconds, size_t& written)
{
    double deadline = nowSeconds() + waitSeconds;
    while (written < bytes.size()) {
        ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN)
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

// A failure to close is reported: the line may not have reached the app.
void closePipe(PipeHandle& pipe)
{
    if (close(std::exchange(pipe.descriptor, -1)) != 0)
        platform::throwSystemError("close the app's pipe");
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

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<PipeHandle> openPipe(const AppLink& link)
{
    int descriptor = open(link.pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    PipeHandle pipe(descriptor);
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode))
        return std::nullopt;
    return pipe;
}

PipeHandle openPipeLaunching(const AppLink& link)
{
    std::optional<PipeHandle> pipe = openPipe(link);
    if (pipe)
        return std::move(*pipe);
    std::fputs("Corvane not running - launching it...\n", stderr);
    launchApp(link.launch);
    double deadline = nowSeconds() + link.launch.waitSeconds;
    while (!pipe) {
        if (nowSeconds() >= deadline)
            throw BrowserTransportError::unavailable;
        sleepSeconds(launchRetrySeconds);
        pipe = openPipe(link);
    }
    return std::move(*pipe);
}

void writeRequestLine(const AppLink& link, PipeHandle& pipe, const std::string& line, double lockDeadline)
{
    WriterLock lock;
    lockWriters(lock, link.pipePath + ".lock", lockDeadline);
    bool fragmentBefore = lock.partialLineLeft();
    std::string bytes = (fragmentBefore ? std::string(fragmentEnd) : std::string()) + requestLine(line);
    lock.markPartialLine();
    size_t written = 0;
    try {
        writeWhole(pipe.descriptor, bytes, link.writeWaitSeconds, written);
    } catch (...) {
        if (written == 0 && !fragmentBefore)
            lock.clearMark(); // nothing of this line is in the pipe
        throw;
    }
    lock.clearMark();
}

void sendCommandThrowing(const AppLink& link, const std::string& line, double lockWaitSeconds)
{
    PipeHandle pipe = openPipeLaunching(link);
    writeRequestLine(link, pipe, line, nowSeconds() + lockWaitSeconds);
    closePipe(pipe);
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
    PipeHandle pipe = openPipeLaunching(link);
    double deadline = nowSeconds() + timeoutSeconds;
    writeRequestLine(link, pipe, command + " --response-file " + name, deadline);
    closePipe(pipe);

    for (double now = nowSeconds(); now < deadline; now = nowSeconds()) {
        std::optional<std::string> answer = platform::readFile(path).bytes;
        if (answer && !answer->empty()) {
            std::filesystem::remove(path, ignored);
            return *answer;
        }
        waitForChange(watch, std::min(answerPollSeconds, deadline - now));
    }
    std::filesystem::remove(path, ignored);
    throw BrowserTransportError::timeout;
}
