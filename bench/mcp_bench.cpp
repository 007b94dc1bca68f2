// The MCP server as an agent client meets it, against a floor measured in the
// same run: from starting the server to the tools/list answer, sending what
// clients send first (initialize, notifications/initialized, tools/list), and
// one tools/list round trip on a running server. The floor is mcp_floor, a
// program that only answers with fixed replies; the two are started in turn,
// so that both see the same machine, and the medians are compared.
// Usage: mcp_bench [runs]   (200 unless given)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

// The raw string cannot show its line end, so a separate "\n" is joined on; receive and the
// servers split messages at it.
const std::string initializeRequest = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"mcp_bench","version":"1.0"}}})" "\n";
const std::string initializedNotification = R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
const std::string listRequest = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n";

// A plain handle without a destructor: stopServer closes the pipes and reaps the process, and a
// copy would share the same descriptors.
struct Server {
    pid_t process = 0;
    int input = -1;  // the server's standard input
    int output = -1; // the server's standard output
    // Bytes already read beyond the last line returned; the next receive starts with them.
    std::string pending;
};

// The posix_spawn family returns its error number instead of setting errno, so the number is
// passed in here.
void check(int error, const char* call)
{
    if (error != 0)
        throw std::system_error(error, std::generic_category(), call);
}

Server startServer(const std::vector<std::string>& command)
{
    int toServer[2], fromServer[2];
    // With O_CLOEXEC the child keeps only the duplicates made below. If it also inherited the
    // write end of its own input, it would never see end of file, and stopServer would wait
    // forever.
    if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    check(posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO), "posix_spawn_file_actions_adddup2");
    check(posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO), "posix_spawn_file_actions_adddup2");
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    Server server;
    // The first word must be a path to the program, since posix_spawn does not search PATH.
    check(posix_spawn(&server.process, argv[0], &actions, nullptr, argv.data(), environ), "posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. While it held the write end of the output pipe, a server
    // that died would give no end of file, and receive would block.
    close(toServer[0]);
    close(fromServer[1]);
    server.input = toServer[1];
    server.output = fromServer[0];
    return server;
}

void send(Server& server, const std::string& line)
{
    // A partial write counts as a failure and is not continued; the line must bring its own
    // newline.
    if (write(server.input, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("could not write to the server");
}

// The next answer line.
std::string receive(Server& server)
{
    for (;;) {
        // The buffer is searched before reading, because one read may bring several lines or only
        // part of one. With "a\nb" pending, "a" is returned and "b" stays for the next call.
        size_t end = server.pending.find('\n');
        if (end != std::string::npos) {
            std::string line = server.pending.substr(0, end);
            server.pending.erase(0, end + 1);
            return line;
        }
        char buffer[65536];
        ssize_t count = read(server.output, buffer, sizeof buffer);
        if (count <= 0)
            throw std::runtime_error("the server ended before it answered");
        server.pending.append(buffer, static_cast<size_t>(count));
    }
}

void expectAnswer(const std::string& line, const std::string& part)
{
    // The message is cut to 200 characters because a tools/list answer can be very long.
    if (line.find(part) == std::string::npos)
        throw std::runtime_error("unexpected answer: " + line.substr(0, 200));
}

// The running server's peak resident memory in bytes. (The rusage of a
// spawned child would count the memory of this process, which the child
// shares until it runs its program.)
long peakMemory(const Server& server)
{
    // Must run before stopServer: once the process has been reaped its /proc entry is gone, and
    // the result would be 0.
    FILE* status = std::fopen(("/proc/" + std::to_string(server.process) + "/status").c_str(), "r");
    if (!status)
        return 0;
    long kibibytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        // sscanf returns 1 only on the VmHWM line, as other lines fail at the literal text; the
        // space in the format also matches the tab. The kernel's "kB" means 1024 bytes, hence the
        // multiplication below.
        if (std::sscanf(line, "VmHWM: %ld kB", &kibibytes) == 1)
            break;
    }
    std::fclose(status);
    return kibibytes * 1024;
}

void stopServer(Server& server)
{
    // Closing the input is the signal to quit: the server reads end of file and exits. No kill is
    // sent, so waitpid blocks until the server ends by itself.
    close(server.input);
    close(server.output);
    int status = 0;
    waitpid(server.process, &status, 0);
}

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

struct ColdRun {
    double microseconds = 0;
    long peakMemory = 0;
};

ColdRun coldStart(const std::vector<std::string>& command)
{
    // The clock starts before the pipes are made, so the cost of spawning is part of the figure.
    Clock::time_point start = Clock::now();
    Server server = startServer(command);
    send(server, initializeRequest);
    std::string initialized = receive(server);
    send(server, initializedNotification);
    // The notification gets no answer, so the next line received belongs to this request.
    send(server, listRequest);
    std::string tools = receive(server);
    // The time is taken as soon as the second answer is in; checking the answers, reading the
    // memory and stopping the server stay outside it.
    ColdRun run {microseconds(Clock::now() - start)};
    expectAnswer(initialized, "\"protocolVersion\"");
    // The "[{" demands at least one tool, so an empty list fails the run.
    expectAnswer(tools, "\"tools\":[{");
    run.peakMemory = peakMemory(server);
    stopServer(server);
    return run;
}

// One server handles all the round trips; its start and handshake are not timed.
std::vector<double> warmRoundTrips(const std::vector<std::string>& command, int runs)
{
    Server server = startServer(command);
    send(server, initializeRequest);
    // The answer is discarded but has to be read, or the first timed receive would return it in
    // place of the tool list.
    receive(server);
    send(server, initializedNotification);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        send(server, listRequest);
        std::string tools = receive(server);
        times.push_back(microseconds(Clock::now() - start));
        expectAnswer(tools, "\"tools\":[{");
    }
    stopServer(server);
    return times;
}

// Takes a copy because sorting reorders it. The list must not be empty, which main ensures by
// refusing fewer than one run. For 9, 1, 4, 2 the middle pair is 2 and 4, giving 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) try {
    // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
    // too.
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    if (runs < 1) {
        std::fputs("usage: mcp_bench [runs]\n", stderr);
        return 2;
    }
    const std::vector<std::string> tool {CORVCTL_PATH, "mcp"};
    const std::vector<std::string> floor {FLOOR_PATH};

    // A few unmeasured starts bring both programs into the page cache.
    for (int run = 0; run < 5; ++run) {
        coldStart(tool);
        coldStart(floor);
    }
    std::vector<double> toolTimes, floorTimes;
    long toolMemory = 0, floorMemory = 0;
    for (int run = 0; run < runs; ++run) {
        ColdRun toolRun = coldStart(tool);
        ColdRun floorRun = coldStart(floor);
        toolTimes.push_back(toolRun.microseconds);
        floorTimes.push_back(floorRun.microseconds);
        // Memory is kept as the highest peak over the runs, while the times are reduced to
        // medians.
        toolMemory = std::max(toolMemory, toolRun.peakMemory);
        floorMemory = std::max(floorMemory, floorRun.peakMemory);
    }
    double toolCold = median(toolTimes), floorCold = median(floorTimes);
    // The warm runs are not interleaved: the tool's whole series ends before the floor's begins.
    double toolWarm = median(warmRoundTrips(tool, runs)), floorWarm = median(warmRoundTrips(floor, runs));

    std::printf("MCP server, medians of %d runs each (tool and floor started in turn)\n", runs);
    std::printf("cold start to the tools/list answer (initialize, initialized, tools/list):\n");
    std::printf("  corvctl mcp         %8.2f ms\n", toolCold / 1000);
    std::printf("  fixed-reply floor   %8.2f ms\n", floorCold / 1000);
    // Both times are in microseconds, so the ratio needs no conversion: 2600 against 2000 prints
    // 1.30x.
    std::printf("  ratio               %8.2fx   (goal: at most 1.3x)\n", toolCold / floorCold);
    std::printf("warm tools/list round trip:\n");
    std::printf("  corvctl mcp         %8.1f us\n", toolWarm);
    std::printf("  fixed-reply floor   %8.1f us\n", floorWarm);
    std::printf("peak memory: corvctl mcp %.1f MiB, floor %.1f MiB\n", toolMemory / 1048576.0, floorMemory / 1048576.0);
    return 0;
} catch (const std::exception& error) {
    // The handler belongs to main's function try block, so a failed spawn, a broken pipe or an
    // unexpected answer in any run ends the benchmark with status 1 and no figures.
    std::fprintf(stderr, "mcp_bench: %s\n", error.what());
    return 1;
}
