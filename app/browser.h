// The running browser as the app sees it: the DevTools connection, the tabs in
// their order, which one is active, the DevTools session attached to each tab
// and whether its page is loading. Events from the reader thread keep this up
// to date; request threads read it and act through the connection.
#pragma once

#include "app/devtools.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct Browser {
    std::unique_ptr<DevToolsConnection> devtools;
    bool headless = true;

    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    bool ready = false;          // the first tab is known and requests may run
    std::string startFailure;    // why the browser could not come up, when it could not
    std::vector<std::string> tabs; // target identifiers in tab order
    std::string activeTab;
    std::map<std::string, std::string> sessionByTarget;
    std::map<std::string, std::string> targetBySession;
    std::set<std::string> loadingTargets;

    std::mutex attachMutex; // one attachment at a time, so a tab gets one session
};

// Keeps the tab list, sessions and loading states current; runs on the reader thread.
void handleBrowserEvent(Browser& browser, const platform::JSON& message);

// Discovers the existing tabs and starts following tab events.
void followTargets(Browser& browser);

// Lets requests run.
void markReady(Browser& browser);

// The active tab's target identifier; throws DevToolsError when there is none.
std::string activeTab(Browser& browser);

// The tabs in order, with the active one marked.
std::vector<std::string> tabOrder(Browser& browser);

// The DevTools session of a page target, attaching to it on first use (with
// page events on, so its loading state is followed).
std::string sessionFor(Browser& browser, const std::string& targetIdentifier);

// Adds a tab that the app created itself, in case its event has not come yet.
void addTab(Browser& browser, const std::string& targetIdentifier);

// Makes the tab active and brings it to the front of its window.
void activateTab(Browser& browser, const std::string& targetIdentifier);

// Brings the window of the tab forward (restoring it when minimised).
void bringWindowForward(Browser& browser, const std::string& targetIdentifier);

// Whether the page of the target is still loading, as far as page events tell.
bool isLoading(Browser& browser, const std::string& targetIdentifier);

// Waits until the browser is ready; false when it did not become ready in time
// or could not start (the failure is then in startFailure).
bool waitUntilReady(Browser& browser, double timeoutSeconds);
