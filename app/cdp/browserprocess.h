// Starting the browser (Chromium) with its DevTools pipe, and stopping it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct BrowserProcess {
    pid_t processIdentifier = -1;
    int toBrowser = -1;   // our end of the browser's descriptor 3
    int fromBrowser = -1; // our end of the browser's descriptor 4
};

struct BrowserOptions {
    std::string executable;
    std::string profileDirectory;
    std::string logPath; // the browser's own output goes here
    bool headless = true;
    bool withoutSandbox = false;
};

// The browser's command line (without the program itself).
std::vector<std::string> browserArguments(const BrowserOptions& options);

// Starts the browser in a process group of its own; throws std::system_error
// when it cannot be started.
BrowserProcess startBrowser(const BrowserOptions& options);

// Waits up to the given seconds for the browser to exit, then kills its whole
// process group; reaps it either way.
void stopBrowser(const BrowserProcess& process, double graceSeconds);

// The first of the usual Chromium program names found on the search path.
std::string findBrowserExecutable();
