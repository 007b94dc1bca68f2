/*
 * Starts a program with a chosen environment, working folder and standard streams, and collects
 * its output and exit status; small helpers for temporary folders and whole files stand beside it.
 * A run merges the environment, starts the child over pipes, lets one poll loop feed the input and
 * drain both outputs until each ends, and only then waits for the exit. The first run leaves
 * SIGPIPE ignored for the whole test process.
 */
#include "tests/support/toolrun.h"

#include "platform/platform.h"
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace {

std::vector<std::string> environmentFor(const RunOptions& options)
{
    // Later writes win: inherited variables, then options.home, then options.environment. With
    // home "/a" and HOME=/b in the environment map, the tool gets HOME=/b.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    if (!options.home.empty())
        variables["HOME"] = options.home;
    for (const auto& [name, value] : options.environment)
        variables[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

} // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options)
{
    // A tool that exits before reading its input must not take the test with it.
    signal(SIGPIPE, SIG_IGN);
    int input[2], output[2], error[2];
    // Close-on-exec keeps the test's own pipe ends out of the tool; a tool holding input[1] would
    // never see its input end.
    if (pipe2(input, O_CLOEXEC) || pipe2(output, O_CLOEXEC) || pipe2(error, O_CLOEXEC))
        throw std::system_error(errno, std::generic_category(), "pipe2");

    platform::ProcessPlan plan {program, arguments};
    plan.descriptors = {
        platform::copyOf(STDIN_FILENO, input[0]),
        options.standardOutputFile.empty() ? platform::copyOf(STDOUT_FILENO, output[1]) : platform::openedFile(STDOUT_FILENO, options.standardOutputFile, O_WRONLY),
        platform::copyOf(STDERR_FILENO, error[1]),
    };
    plan.environment = environmentFor(options);
    plan.workingDirectory = options.workingDirectory.string();
    pid_t child = platform::startProcess(plan);
    // The child's ends must be closed here: while this process held a write end, read would never
    // return 0 and the loop below would not finish. With standardOutputFile set, output[0]
    // therefore ends at once and standardOutput stays empty.
    close(input[0]);
    close(output[1]);
    close(error[1]);

    ToolRun run;
    std::string_view pendingInput = options.standardInput;
    int inputEnd = input[1];
    if (pendingInput.empty()) {
        close(inputEnd);
        inputEnd = -1;
    }
    bool outputOpen = true, errorOpen = true;
    while (outputOpen || errorOpen) {
        // poll skips entries whose descriptor is -1 and leaves their revents 0, so finished
        // streams drop out.
        pollfd entries[3] = {{outputOpen ? output[0] : -1, POLLIN, 0}, {errorOpen ? error[0] : -1, POLLIN, 0}, {inputEnd, POLLOUT, 0}};
        poll(entries, 3, -1);
        char buffer[65536];
        for (int index = 0; index < 2; ++index) {
            if (!entries[index].revents)
                continue;
            // A hangup sets revents even with no data left; the read then returns 0, which marks
            // the stream as ended.
            ssize_t count = read(entries[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                (index == 0 ? run.standardOutput : run.standardError).append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                (index == 0 ? outputOpen : errorOpen) = false;
            }
        }
        if (inputEnd >= 0 && entries[2].revents) {
            ssize_t count = write(inputEnd, pendingInput.data(), pendingInput.size());
            if (count > 0)
                pendingInput.remove_prefix(static_cast<size_t>(count));
            // A failed write, as when the tool has closed its input, drops the remaining input
            // without failing the run.
            if (count < 0 || pendingInput.empty()) {
                close(inputEnd);
                inputEnd = -1;
            }
        }
    }
    if (inputEnd >= 0)
        close(inputEnd);
    close(output[0]);
    close(error[0]);
    run.status = platform::waitForExit(child);
    return run;
}

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp replaces the X's in place, so pattern afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvctl-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string readFile(const std::filesystem::path& path)
{
    // A file under /proc may vanish while it is read; that reads as empty.
    return platform::readFile(path.string()).bytes.value_or("");
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
