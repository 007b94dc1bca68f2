// The browser as the app sees it: the transport to Chromium and the model
// objects that the browser's events keep current (pages, windows, dialogs,
// downloads), the app's own tab groups, and the bookmarks and history
// database, which the events fill with visits.
// The model (model.h) owns pages, windows, groups and dialogs under one lock;
// the other objects own theirs. No lock is held while the app talks to the
// browser.
//
// The event handler (events.cpp) runs on the transport's reader thread; the
// request workers read the model and act through the typed calls of cdp/.
#pragma once

#include "app/cdp/transport.h"
#include "app/toolerror.h"
#include "app/model/changes.h"
#include "app/model/downloads.h"
#include "app/model/model.h"
#include "app/model/sparepage.h"
#include "app/model/storeaccess.h"
#include "app/model/visits.h"
#include "app/screen/screen.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>


struct Browser {
    std::atomic<cdp::Transport*> transport {nullptr}; // set before the first command is sent
    bool headless = true;
    std::string startAddress = "about:blank"; // the page a new window, and the last page closed, open with
    bool keepsSparePage = false; // a blank page kept ready for the next page opened with an address (headless)
    // The browser's screen, reached by the app itself (with a window, on X11); none headless.
    std::unique_ptr<screen::Connection> screen;
    std::mutex windowMaking; // one hidden page's window made at a time (offscreen.h)
    // A press holds it shared from picking its kind of input to making it,
    // and showing a page holds it alone: no press is picked for a screen that
    // changes before the press is made (input.h).
    std::shared_mutex pressesAndShows;
    std::atomic<uint64_t> openingsRefused {0}; // addresses an agent's rules kept its pages from (confinement.h)

    Changes changes;
    Model model {changes}; // pages, windows, groups and dialogs
    Downloads downloads {model}; // their file work
    SparePage spare {changes};
    StoreAccess store; // bookmarks and history, opened by the app when it starts
    Visits visits {store, transport};

    std::mutex startMutex; // guards the two below
    bool ready = false;
    std::string startFailure;
    // Work a page's load sets off for the agent's sake (outline.h), off the
    // reader thread. Last: its jobs use the members above.
    WorkerPool preparations {1, 64};
};

// The transport; throws ToolError when the browser is not running.
cdp::Transport& transportOf(Browser& browser);

// Keeps the model current; runs on the transport's reader thread.
void handleEvent(Browser& browser, const platform::JSON& event);

// Makes the first window and follows every page of the browser from now on.
void followBrowser(Browser& browser);

// Lets the pages of the browser context (empty: the default one) download
// files, which the downloads model then follows.
void allowDownloadsIn(Browser& browser, const std::string& browserContextId);

void markReady(Browser& browser);
void markStartFailed(Browser& browser, const std::string& reason);
// Waits until the browser is ready; false when it did not become ready in
// time or could not start (startFailureOf then says why).
bool waitUntilReady(Browser& browser, double seconds);
std::string startFailureOf(Browser& browser);

// The page with that ID; throws ToolError naming it when there is none.
PageRecord pageById(Browser& browser, const std::string& pageId);
// The active page of the focused window; throws ToolError when there is none.
PageRecord focusedPage(Browser& browser);
// The named page, or the focused one when no ID is given.
PageRecord pageOrFocused(Browser& browser, const std::optional<std::string>& pageId);
// The named window, or the focused one; throws ToolError when there is none.
std::string windowOrFocused(Browser& browser, const std::optional<std::string>& windowId);

// The page's DevTools session, waiting a moment for a page that has only just
// appeared; throws ToolError when it does not come or the page closes, and
// when the page has crashed, unless the session is wanted to load it anew.
enum class WhenCrashed { refuse, allow };
std::string sessionOf(Browser& browser, const std::string& pageId, WhenCrashed whenCrashed = WhenCrashed::refuse);

// The page that a session belongs to: its own, or one of its frames'.
std::optional<PageRecord> pageOwningSession(Browser& browser, const std::string& sessionId);

// Whether the page has closed or crashed: waiting for it to change is in vain.
bool pageIsGone(Browser& browser, const std::string& pageId);

// What a call on a crashed page is told.
ToolError crashedPageError(const std::string& pageId);

// The IDs of the page's frames, its main frame's (the target ID) first.
std::vector<std::string> frameIdsOf(Browser& browser, const std::string& pageId);

// The page as agents see it; throws ToolError when it has closed.
Page pageObject(Browser& browser, const std::string& pageId);
// Every page, window by window in tab order, hidden ones included.
std::vector<Page> listPages(Browser& browser);

// Changes to a page's record that several places make.
void setLoading(Browser& browser, const std::string& pageId, bool loading);
void clearDraggedData(Browser& browser, const std::string& pageId);
// Notes that the session now makes the page behave as focused; false when it already did.
bool noteFocusEmulated(Browser& browser, const std::string& pageId, const std::string& sessionId);
