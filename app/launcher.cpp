// corvane-open: the Linux launcher that corvctl runs where macOS has
// /usr/bin/open. "corvane-open PATH.app" starts the bundle's program detached
// (a session of its own, output appended to a log in the app's support
// directory) and returns at once; "corvane-open -b IDENTIFIER" first finds the
// bundle with that identifier: beside the launcher (a build folder), in
// ../lib/corvane (an installation), then in /Applications, ~/Applications and
// /opt.
#include "applink/applink.h"
#include "platform/platform.h"
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t longestLog = 1024 * 1024;

int failWith(const std::string& message)
{
    std::fprintf(stderr, "corvane-open: %s\n", message.c_str());
    return 1;
}

std::vector<fs::path> bundleFolders(const fs::path& launcherFolder)
{
    std::vector<fs::path> folders = {
        launcherFolder,
        launcherFolder.parent_path() / "lib" / "corvane",
        "/Applications",
        fs::path(platform::homeDirectory()) / "Applications",
        "/opt",
    };
    // Packages in /opt usually keep their files in a folder of their own.
    std::error_code error;
    for (fs::directory_iterator entry("/opt", error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error) && entry->path().extension() != ".app")
            folders.push_back(entry->path());
    }
    return folders;
}

std::optional<fs::path> findBundle(const std::string& identifier, const std::vector<fs::path>& folders)
{
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            if (entry->path().extension() == ".app" && platform::bundleInfoString(entry->path().string(), "CFBundleIdentifier") == identifier)
                return entry->path();
        }
    }
    return std::nullopt;
}

void createFolders(const fs::path& path)
{
    fs::path partial;
    for (const auto& component : path) {
        partial /= component;
        mkdir(partial.c_str(), 0700);
    }
}

int startDetached(const fs::path& bundle)
{
    std::string programName = platform::bundleInfoString(bundle.string(), "CFBundleExecutable").value_or("Corvane");
    std::string program = (bundle / "Contents" / "MacOS" / programName).string();
    if (access(program.c_str(), X_OK) != 0)
        return failWith("no program to start at " + program);

    std::string identifier = platform::bundleInfoString(bundle.string(), "CFBundleIdentifier").value_or(CORVANE_BUNDLE_ID);
    std::string supportDirectory = makeAppLink(platform::homeDirectory(), {"", identifier, ""}).supportDirectory;
    createFolders(supportDirectory);
    std::string logPath = supportDirectory + "/Corvane.log";
    // The log would grow without end; the one before stays as Corvane.log.old.
    std::error_code error;
    if (fs::file_size(logPath, error) > longestLog && !error)
        fs::rename(logPath, logPath + ".old", error);

    platform::ProcessPlan plan {program};
    plan.descriptors = {
        platform::openedFile(STDIN_FILENO, "/dev/null", O_RDONLY),
        platform::openedFile(STDOUT_FILENO, logPath, O_WRONLY | O_CREAT | O_APPEND),
        platform::sameAs(STDERR_FILENO, STDOUT_FILENO),
    };
    plan.newSession = true;
    try {
        platform::startProcess(plan); // not waited for: the app outlives its launcher
    } catch (const std::system_error& error) {
        return failWith(std::string("could not start the app: ") + error.what());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] != "-b")
        return startDetached(fs::path(platform::standardizedPath(arguments[0])));
    if (arguments.size() == 2 && arguments[0] == "-b") {
        fs::path launcherFolder = fs::path(platform::resolvingSymlinks(platform::executablePath(argc > 0 ? argv[0] : ""))).parent_path();
        std::vector<fs::path> folders = bundleFolders(launcherFolder);
        if (std::optional<fs::path> bundle = findBundle(arguments[1], folders))
            return startDetached(*bundle);
        return failWith("no app with the identifier " + arguments[1] + " beside " + launcherFolder.string() + ", in ../lib/corvane, /Applications, ~/Applications or /opt");
    }
    std::fputs("usage: corvane-open PATH.app\n       corvane-open -b BUNDLE-IDENTIFIER\n", stderr);
    return 2;
}
