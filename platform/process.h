// Starting programs. Every process the tool, the app and the tests start goes
// through startProcess, so that each setup step is checked in one place and a
// program that cannot be started says which call failed and why.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What one descriptor of the child is set to. The child's other descriptors
// are the tool's own, less those marked close-on-exec.
struct ChildDescriptor {
    enum class Source { ours, file, child };
    int descriptor = -1;       // its number in the child
    Source source = Source::ours;
    int from = -1;             // ours: a descriptor of ours; child: one set up before in the child
    std::string path;          // file: opened in the child with these flags and mode
    int flags = 0;
    unsigned mode = 0;
    bool operator==(const ChildDescriptor&) const = default;
};

// A copy of one of our descriptors.
ChildDescriptor copyOf(int descriptor, int ours);
// A file opened in the child.
ChildDescriptor openedFile(int descriptor, std::string path, int flags, unsigned mode = 0600);
// The same open file as another of the child's descriptors (say, standard error as standard output).
ChildDescriptor sameAs(int descriptor, int childDescriptor);

struct ProcessPlan {
    std::string program;                // a path; a name without "/" is looked up on the search path
    std::vector<std::string> arguments; // after the program itself
    std::vector<ChildDescriptor> descriptors; // set up in this order
    std::optional<std::vector<std::string>> environment; // "NAME=value" entries; ours when absent
    std::string workingDirectory;       // ours when empty
    bool newProcessGroup = false;
    bool newSession = false;
    bool operator==(const ProcessPlan&) const = default;
};

// Starts the program and returns its process. Signals that we ignore or block
// (SIGPIPE, SIGINT, SIGTERM) are back to their defaults in the child. Throws
// std::system_error naming the call that failed ("posix_spawn PROGRAM: No such
// file or directory").
pid_t startProcess(const ProcessPlan& plan);

// Waits for the process to end: its exit status, or 128 + the signal that ended it.
int waitForExit(pid_t process);

// Starts a program with our standard streams and waits for it: its exit
// status. Throws std::system_error when it cannot be started.
int runInheritingStreams(const std::string& program, const std::vector<std::string>& arguments);

struct ProcessOutput {
    int status = 0;     // exit status; 127 when the program could not be started
    std::string output; // standard output and standard error, as one stream
    bool operator==(const ProcessOutput&) const = default;
};

// Starts a program with standard output and error collected through one pipe
// and waits for it. A program that cannot start gives status 127 and the
// failed call with its reason as its output.
ProcessOutput runCollectingOutput(const std::string& program, const std::vector<std::string>& arguments);

// The first executable file of that name in the folders of the search path
// (PATH, or the usual folders when it is not set).
std::optional<std::string> findOnSearchPath(const std::string& name);

} // namespace platform
