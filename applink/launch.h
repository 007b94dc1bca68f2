// Starting the app when its pipe is closed.
#pragma once

#include <string>
#include <vector>

struct LaunchSettings {
    std::string launcher;         // the program that starts apps
    std::string bundleIdentifier; // the app's identifier, for a tool outside a bundle
    std::string argument0;        // how the tool was started, when the system cannot say
    double waitSeconds = 20;      // how long the pipe is tried after a launch
};

// The app bundle a tool's own file would sit in: the file with symbolic
// links resolved, less its last three components (the file's name,
// "Helpers", "Contents"). Nothing checks that it is a bundle.
std::string enclosingBundle(const std::string& toolPath);

// The launcher's arguments for a tool whose own file is at toolPath: the
// bundle three levels up when its extension is exactly "app", otherwise
// "-b" and the bundle identifier.
std::vector<std::string> launcherArguments(const std::string& toolPath, const std::string& bundleIdentifier);

// The launcher to run: an absolute path as it stands; any other is taken in
// the folder of the tool's own file, symbolic links resolved, so that a tool
// finds the launcher that ships beside it wherever it is installed.
std::string launcherPath(const std::string& launcher, const std::string& toolPath);

// Runs the launcher and waits for it; never fails (the caller finds out
// whether the app came up by trying its pipe). A launcher that cannot be
// started at all is reported on standard error at once.
void launchApp(const LaunchSettings& settings);
