// Opening, closing, showing and moving pages: the browser does it, and the
// model follows from the browser's events (the page's record, its window and
// its place there), so these wait for the event before they return.
#pragma once

#include "app/model/browser.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct NewPage {
    std::string windowId;    // the window it goes into (at the end)
    bool background = false; // leave the focused page focused
    bool hidden = false;     // never shown to the person until shown
    bool incognito = false;  // in a fresh in-memory browser context of its own
    bool newWindow = false;  // the first page of a new window: in a browser window of its own
    // An address is loaded in it next: it starts on its first document, which
    // that load replaces, as in a fresh tab; the spare page may stand in.
    bool addressFollows = false;
    // The rules of the agent that opens it (confinement.h), from before its first load.
    std::optional<AgentRules> confinement;
};

// A new blank page, attached and placed; load an address with navigate().
// Unless it is in the background or hidden, it becomes its window's active
// page and its window gets the focus. A page in a hidden window is hidden
// too; it becomes the window's active page all the same, but the window
// stays hidden and gets no focus.
PageRecord openPage(Browser& browser, const NewPage& request);

// Asks the browser for a spare page (sparepage.h), without waiting, when the
// app keeps one and none is ready or on its way: after a page was opened,
// once its load is over, so that making the spare never slows that load.
void keepSparePageReady(Browser& browser);

// Closes the page. The app always keeps a page that the person can see: when
// no other shown page is left, a new one with the replacement address opens
// first in the same window. Returns once the page has gone, or has opened a
// dialog (beforeunload) that holds its closing up.
void closePage(Browser& browser, const std::string& pageId, const std::string& replacementAddress);

// What became of pages asked to close: those gone, in the order given; the
// first that a dialog holds open (it asks whether to leave), with that
// dialog; and those still open without one.
struct ClosedPages {
    std::vector<std::string> closed;
    std::optional<std::pair<std::string, Dialog>> held;
    std::vector<std::string> stayed;
};
ClosedPages closedPages(Browser& browser, const std::vector<std::string>& pageIds);

// Makes the page its window's active page, shown, with the focus on its
// window; with bringForward also raises the window and the page on screen.
void activatePage(Browser& browser, const std::string& pageId, bool bringForward);

// Where the browser's window that shows the page is on screen, when it says.
struct ScreenBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<ScreenBounds> screenBoundsOf(Browser& browser, const PageRecord& page);
// Brings the page's browser window back on the screen, or out of its minimised state.
void restoreBrowserWindowOf(Browser& browser, const PageRecord& page);
// Asks the browser to close the page; it goes when the browser says so (or
// its beforeunload dialog holds it).
void askToClose(Browser& browser, const PageRecord& page);

// Moves the page within its window; its new index.
size_t movePage(Browser& browser, const std::string& pageId, size_t index);

// Moves the page to the end of another window, as the person drags a tab
// there: its old window picks another active page, and goes when left empty
// (unless it is the app's last). A page that goes into a hidden window is
// hidden with it; when it was the last page shown, a start page opens in its
// old window first, as when the last shown page closes.
void movePageToWindow(Browser& browser, const std::string& pageId, const std::string& windowId);
