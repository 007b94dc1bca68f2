#include "tests/support/fakeapp.h"

#include "applink/applink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

const char* const testBundleIdentifier = CORVANE_BUNDLE_ID;

namespace {

constexpr std::string_view responseMarker = " --response-file ";

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void writeAtomically(const std::string& path, const std::string& bytes)
{
    std::string temporary = path + ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(temporary, path);
}

} // namespace

std::string commandOf(const std::string& line)
{
    size_t marker = line.rfind(responseMarker);
    return marker == std::string::npos ? line : line.substr(0, marker);
}

FakeApp::FakeApp(const std::string& home, FakeResponder responder, std::string waitForFile)
    : responder(std::move(responder))
{
    AppLink link = makeAppLink(home, {"", testBundleIdentifier, ""});
    supportDirectory = link.supportDirectory;
    pipePath = link.pipePath;
    responseDirectory = link.responseDirectory;
    // Without a launch to wait for, the pipe is open before the test goes on,
    // so that its first command never finds the app missing.
    if (waitForFile.empty())
        openPipe();
    reader = std::thread([this, waitForFile] { run(waitForFile); });
}

FakeApp::~FakeApp()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        changed.notify_all();
    }
    reader.join();
    for (std::thread& answerer : answerers)
        answerer.join();
    unlink(pipePath.c_str());
}

std::vector<std::string> FakeApp::lines()
{
    std::lock_guard lock(mutex);
    return received;
}

void FakeApp::answerWith(FakeResponder newResponder)
{
    std::lock_guard lock(mutex);
    responder = std::move(newResponder);
}

void FakeApp::stall(bool stop)
{
    stalled = stop;
}

void FakeApp::releaseHeldAnswers()
{
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
}

void FakeApp::waitForLines(size_t count)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return received.size() >= count; });
}

void FakeApp::waitForAnswers(size_t count)
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answersWritten >= count; });
}

std::vector<std::string> FakeApp::commands()
{
    std::vector<std::string> result;
    for (const std::string& line : lines())
        result.push_back(commandOf(line));
    return result;
}

void FakeApp::openPipe()
{
    // Made here, as the app makes it when it starts: an app that a launcher
    // starts finds the folder the tool made.
    std::filesystem::create_directories(supportDirectory);
    mkfifo(pipePath.c_str(), 0600);
    readEnd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    // Holding a write end ourselves keeps the pipe from reporting its end
    // whenever a tool closes its side.
    keepOpen = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
}

void FakeApp::run(std::string waitForFile)
{
    while (!waitForFile.empty() && !std::filesystem::exists(waitForFile)) {
        if (stopping)
            return;
        sleepSeconds(0.01);
    }
    if (readEnd < 0)
        openPipe();

    std::string pending;
    while (!stopping) {
        if (stalled) {
            sleepSeconds(0.01);
            continue;
        }
        pollfd entry {readEnd, POLLIN, 0};
        if (poll(&entry, 1, 20) <= 0)
            continue;
        char buffer[65536];
        ssize_t count = read(readEnd, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            // The test may change the responder between its requests, so
            // each line is answered by the one in place when it came.
            FakeResponder respond;
            {
                std::lock_guard lock(mutex);
                received.push_back(line);
                respond = responder;
            }
            changed.notify_all();
            size_t marker = line.rfind(responseMarker);
            if (marker == std::string::npos)
                continue;
            std::string name = line.substr(marker + responseMarker.size());
            // Like the app, refuse a name that is no plain response file name.
            if (!name.starts_with("response_") || !name.ends_with(".json") || name.find('/') != std::string::npos)
                continue;
            FakeAnswer reply = respond(line.substr(0, marker));
            if (reply.delaySeconds <= 0 && !reply.emptyFileFirst && !reply.held) {
                answer(name, reply); // an app that answers at once
                continue;
            }
            std::lock_guard lock(mutex);
            answerers.emplace_back([this, name, reply] { answer(name, reply); });
        }
    }
    close(keepOpen);
    close(readEnd);
}

void FakeApp::answer(std::string responseName, FakeAnswer reply)
{
    if (reply.never)
        return;
    if (reply.held) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released || stopping; });
        if (!released)
            return;
    }
    std::filesystem::create_directories(responseDirectory);
    std::string path = responseDirectory + "/" + responseName;
    if (reply.emptyFileFirst) {
        std::ofstream(path, std::ios::trunc).close();
        sleepSeconds(0.3);
    }
    for (double waited = 0; waited < reply.delaySeconds && !stopping; waited += 0.01)
        sleepSeconds(0.01);
    writeAtomically(path, reply.bytes);
    std::lock_guard lock(mutex);
    ++answersWritten;
    changed.notify_all();
}
