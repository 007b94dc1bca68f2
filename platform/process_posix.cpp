// Starting programs with posix_spawn. Each file action and attribute is
// checked, so that a failure names its call.
//
// A copy of one of our descriptors is first duplicated above every number the
// child will use, and that duplicate is then moved onto its number: a copy
// onto the same number (a fresh pipe() often hands out 3 or 4, which the
// browser wants) would keep its close-on-exec flag and vanish in the child.
#include "platform/process.h"

#include "platform/systemerror.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace platform {

ChildDescriptor copyOf(int descriptor, int ours)
{
    return {descriptor, ChildDescriptor::Source::ours, ours};
}

ChildDescriptor openedFile(int descriptor, std::string path, int flags, unsigned mode)
{
    return {descriptor, ChildDescriptor::Source::file, -1, std::move(path), flags, mode};
}

ChildDescriptor sameAs(int descriptor, int childDescriptor)
{
    return {descriptor, ChildDescriptor::Source::child, childDescriptor};
}

namespace {

// The posix_spawn family returns its error number instead of setting errno, so the result is
// passed in directly.
void check(const char* call, int error)
{
    if (error != 0)
        throwSystemError(call, error);
}

// The file actions and attributes of one spawn, released however it ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Each is set only after its init call has succeeded, because destroying an object that was
    // never initialised is undefined.
    bool actionsReady = false, attributesReady = false;
    std::vector<int> copies; // our duplicates, closed once the child has its own

    SpawnSetup() = default;
    // A copy would destroy the same objects and close the same descriptors a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        if (actionsReady)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesReady)
            posix_spawnattr_destroy(&attributes);
        for (int copy : copies)
            close(copy);
    }
};

// The child carries out the actions in the order they are added, so an entry that refers to
// another of the child's descriptors must come after the one that sets it up.
void addDescriptors(SpawnSetup& setup, const std::vector<ChildDescriptor>& descriptors)
{
    // Duplicates start at 10, or one past the highest number in the plan: with targets 1, 2 and 12
    // they start at 13. No action can then overwrite a duplicate that a later entry still needs.
    int above = 10;
    for (const ChildDescriptor& entry : descriptors)
        above = std::max(above, entry.descriptor + 1);
    for (const ChildDescriptor& entry : descriptors) {
        switch (entry.source) {
        case ChildDescriptor::Source::ours: {
            int copy = fcntl(entry.from, F_DUPFD_CLOEXEC, above);
            if (copy < 0)
                throwSystemError("fcntl(F_DUPFD_CLOEXEC)");
            // Recorded before the next check can throw, so that the destructor closes it on
            // failure too.
            setup.copies.push_back(copy);
            // The copy made on the child's number has no close-on-exec flag and survives, while
            // the duplicate keeps its flag and is gone after exec.
            check("posix_spawn_file_actions_adddup2", posix_spawn_file_actions_adddup2(&setup.actions, copy, entry.descriptor));
            break;
        }
        case ChildDescriptor::Source::file:
            check("posix_spawn_file_actions_addopen", posix_spawn_file_actions_addopen(&setup.actions, entry.descriptor, entry.path.c_str(), entry.flags, static_cast<mode_t>(entry.mode)));
            break;
        case ChildDescriptor::Source::child:
            // Here the source is a number in the child, so it is not duplicated on our side first.
            check("posix_spawn_file_actions_adddup2", posix_spawn_file_actions_adddup2(&setup.actions, entry.from, entry.descriptor));
            break;
        }
    }
}

void setAttributes(SpawnSetup& setup, const ProcessPlan& plan)
{
    // The values set below take effect only when their flag is set, so the flags are gathered
    // first and stored last.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    sigset_t defaults;
    sigemptyset(&defaults);
    // A handler is reset by exec, but an ignored signal stays ignored, so the defaults have to be
    // asked for.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM})
        sigaddset(&defaults, signal);
    check("posix_spawnattr_setsigdefault", posix_spawnattr_setsigdefault(&setup.attributes, &defaults));
    sigset_t none;
    sigemptyset(&none);
    // The child would otherwise inherit the signal mask of the calling thread.
    check("posix_spawnattr_setsigmask", posix_spawnattr_setsigmask(&setup.attributes, &none));
    if (plan.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose number is the child's own process ID.
        check("posix_spawnattr_setpgroup", posix_spawnattr_setpgroup(&setup.attributes, 0));
    }
    if (plan.newSession)
        flags |= POSIX_SPAWN_SETSID;
    check("posix_spawnattr_setflags", posix_spawnattr_setflags(&setup.attributes, flags));
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn
// call returns. The null at the end is how the system finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

pid_t startProcess(const ProcessPlan& plan)
{
    SpawnSetup setup;
    check("posix_spawn_file_actions_init", posix_spawn_file_actions_init(&setup.actions));
    setup.actionsReady = true;
    check("posix_spawnattr_init", posix_spawnattr_init(&setup.attributes));
    setup.attributesReady = true;

    addDescriptors(setup, plan.descriptors);
    // Added after the descriptors, so relative paths of files opened there are still taken from
    // our working directory.
    if (!plan.workingDirectory.empty())
        check("posix_spawn_file_actions_addchdir_np", posix_spawn_file_actions_addchdir_np(&setup.actions, plan.workingDirectory.c_str()));
    setAttributes(setup, plan);

    // By convention the first argument is the program itself, here as the plan spells it.
    std::vector<std::string> words {plan.program};
    words.insert(words.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<char*> argv = pointers(words);
    // An empty list and an absent one differ: the empty one starts the child without variables,
    // the absent one passes on our own.
    std::vector<std::string> variables = plan.environment.value_or(std::vector<std::string> {});
    std::vector<char*> envp = pointers(variables);

    bool searched = plan.program.find('/') == std::string::npos;
    pid_t child = -1;
    int error = (searched ? posix_spawnp : posix_spawn)(&child, plan.program.c_str(), &setup.actions, &setup.attributes, argv.data(), plan.environment ? envp.data() : environ);
    if (error != 0)
        throwSystemError((searched ? "posix_spawnp " : "posix_spawn ") + plan.program, error);
    return child;
}

int waitForExit(pid_t process)
{
    int status = 0;
    // A signal handled while waiting interrupts the call without the child having ended, so it is
    // repeated. Success reaps the child, so a process can be waited for only once.
    while (waitpid(process, &status, 0) < 0) {
        if (errno != EINTR)
            throwSystemError("waitpid");
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Without options waitpid reports only ended children, so what did not exit was killed by a
    // signal: signal 9 gives 137.
    return 128 + WTERMSIG(status);
}

int runInheritingStreams(const std::string& program, const std::vector<std::string>& arguments)
{
    return waitForExit(startProcess({program, arguments}));
}

ProcessOutput runCollectingOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {127, std::system_error(errno, std::generic_category(), "pipe").what()};
    // Only the child's copies on 1 and 2 are to outlive its exec (macOS has no pipe2).
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    pid_t child = -1;
    try {
        // Both streams share one write end, so the output keeps the order in which the child wrote
        // it.
        child = startProcess({program, arguments, {copyOf(STDOUT_FILENO, ends[1]), copyOf(STDERR_FILENO, ends[1])}});
    } catch (const std::system_error& error) {
        close(ends[0]);
        close(ends[1]);
        return {127, error.what()};
    }
    // While we hold a write end the read below would never see the end of the pipe. The duplicates
    // are already closed, since startProcess releases its setup on return.
    close(ends[1]);

    ProcessOutput result;
    std::array<char, 4096> buffer;
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
    // waiting first would then hang. The end comes only when every holder of the write end has
    // closed it, including processes the child left running.
    for (;;) {
        ssize_t count = read(ends[0], buffer.data(), buffer.size());
        if (count > 0)
            result.output.append(buffer.data(), static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(ends[0]);
    result.status = waitForExit(child);
    return result;
}

std::optional<std::string> findOnSearchPath(const std::string& name)
{
    const char* searchPath = std::getenv("PATH");
    // An empty PATH is treated like a missing one.
    std::stringstream folders(searchPath && *searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string path = folder + "/" + name;
        // Empty entries, as in "/bin::/usr/bin", are skipped and do not stand for the current
        // directory.
        if (!folder.empty() && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::nullopt;
}

} // namespace platform
