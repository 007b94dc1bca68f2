// The MCP server as an agent client meets it: from starting `corvctl mcp` to
// the tools/list answer (cold), one tools/list round trip on a running server
// (warm), and the server's peak memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

const std::string listRequest = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}\n";

struct Server {
    pid_t process = 0;
    int input = -1;  // the server's standard input
    int output = -1; // the server's standard output
    std::string pending;
};

Server startServer()
{
    int toServer[2], fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) || pipe2(fromServer, O_CLOEXEC))
        throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(CORVCTL_PATH), const_cast<char*>("mcp"), nullptr};
    Server server;
    if (posix_spawn(&server.process, CORVCTL_PATH, &actions, nullptr, argv, environ) != 0)
        throw std::runtime_error("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(toServer[0]);
    close(fromServer[1]);
    server.input = toServer[1];
    server.output = fromServer[0];
    return server;
}

// Sends one line and returns the size of the answer line.
size_t roundTrip(Server& server, const std::string& line)
{
    if (write(server.input, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("write");
    for (;;) {
        size_t end = server.pending.find('\n');
        if (end != std::string::npos) {
            server.pending.erase(0, end + 1);
            return end;
        }
        char buffer[65536];
        ssize_t count = read(server.output, buffer, sizeof buffer);
        if (count <= 0)
            throw std::runtime_error("the server ended");
        server.pending.append(buffer, static_cast<size_t>(count));
    }
}

// Ends the server and returns its peak resident memory in bytes.
double stopServer(Server& server)
{
    close(server.input);
    close(server.output);
    int status = 0;
    rusage usage {};
    wait4(server.process, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

void coldStartToToolsList(benchmark::State& state)
{
    double peakMemory = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Server server = startServer();
        benchmark::DoNotOptimize(roundTrip(server, listRequest));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakMemory = std::max(peakMemory, stopServer(server));
    }
    state.counters["peakMemoryMiB"] = peakMemory / (1024 * 1024);
}

void warmToolsList(benchmark::State& state)
{
    Server server = startServer();
    roundTrip(server, listRequest);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(roundTrip(server, listRequest));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["peakMemoryMiB"] = stopServer(server) / (1024 * 1024);
}

} // namespace

BENCHMARK(coldStartToToolsList)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(warmToolsList)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
