// Finding the app's launcher and running it.
#include "applink/launch.h"

#include "platform/platform.h"
#include "platform/process.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string enclosingBundle(const std::string& toolPath)
{
    // Resolving links first makes a link elsewhere, say in a folder on the PATH, lead back to the
    // real file.
    std::filesystem::path bundle = platform::resolvingSymlinks(toolPath);
    // For /Applications/X.app/Contents/Helpers/tool this leaves /Applications/X.app. An absolute
    // path with fewer levels stops at the root, whose parent is itself.
    for (int level = 0; level < 3; ++level)
        bundle = bundle.parent_path();
    return bundle.string();
}

std::vector<std::string> launcherArguments(const std::string& toolPath, const std::string& bundleIdentifier)
{
    std::filesystem::path candidate = enclosingBundle(toolPath);
    // The comparison is case-sensitive, and a folder named just ".app" has no extension, so both
    // "X.APP" and ".app" fall through to the identifier.
    if (candidate.extension() == ".app")
        return {candidate.string()};
    return {"-b", bundleIdentifier};
}

std::string launcherPath(const std::string& launcher, const std::string& toolPath)
{
    if (std::filesystem::path(launcher).is_absolute())
        return launcher;
    return (std::filesystem::path(platform::resolvingSymlinks(toolPath)).parent_path() / launcher).string();
}

void launchApp(const LaunchSettings& settings)
{
    // Both calls below work from this one path, so the launcher's folder and the bundle are
    // derived from the same file.
    std::string toolPath = platform::executablePath(settings.argument0);
    try {
        platform::runInheritingStreams(launcherPath(settings.launcher, toolPath), launcherArguments(toolPath, settings.bundleIdentifier));
    } catch (const std::system_error& error) {
        // The caller still waits for the pipe; say now why it will not open.
        std::fprintf(stderr, "Could not start the launcher: %s\n", error.what());
    }
}
