// Runs commands as a shell would and times each from spawn to exit, for
// benchmarks driven from Node: Node's own spawnSync copies the whole Node
// process first and adds several milliseconds that a person's shell does not.
//
// Reads one command per line, its arguments separated by tabs; answers one
// line per command: {"ms":MILLISECONDS,"status":EXIT_STATUS,"stdout":TEXT}.
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double milliseconds = 0;
    int status = -1;
    std::string output;
};

Run run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);

    Run result;
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned == 0) {
        char buffer[65536];
        for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<size_t>(count));
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(output[0]);
    return result;
}

} // namespace

int main()
{
    for (std::string line; std::getline(std::cin, line);) {
        std::vector<std::string> arguments;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            arguments.push_back(field);
        if (arguments.empty())
            continue;
        Run result = run(arguments);
        std::cout << nlohmann::json {{"ms", result.milliseconds}, {"status", result.status}, {"stdout", result.output}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    }
}
