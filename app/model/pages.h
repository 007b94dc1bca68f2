// Pages: every page the browser has open, under the app's own short IDs
// ("page-1", "page-2", …, never reused while the app runs), with what the
// browser's events tell about each: its session, address, title, whether it
// is loading, and the app's own marks (hidden, incognito). Windows and the
// order of pages in them are in windows.h.
#pragma once

#include "app/cdp/target.h"
#include "applink/agentrules.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A frame of another origin inside a page, that the page scripts have
// reached: the frame its element sits in (empty: the main frame).
struct FrameRecord {
    std::string parentFrameId;
    bool operator==(const FrameRecord&) const = default;
};

// Element numbers [first, end) that the scripts gave out in a frame of
// another origin; every other number belongs to the main frame's document.
struct FrameNumbers {
    int64_t first = 0;
    int64_t end = 0;
    std::string frameId;
    bool operator==(const FrameNumbers&) const = default;
};

// A file chooser the page opened while the app intercepted them: the file
// input it belongs to (0 when the browser names none) and whether it takes
// several files.
struct FileChooser {
    int64_t backendNodeId = 0;
    bool multiple = false;
    bool operator==(const FileChooser&) const = default;
};

// What a page's record tells that no rule of the model spans: its document,
// the counts that let an action tell what it set off, and the app's notes
// on it. Model::changePage changes these, and only these.
struct PageDetails {
    std::string url;
    std::string title;
    bool loading = false;
    bool crashed = false; // its renderer went away, and it has not loaded anew since
    std::map<std::string, int> worlds; // isolated world name → its context in the current document
    // Counts that let an action tell what it set off: loads the main frame
    // began, and navigations it committed (a new document or a move within one).
    uint64_t loadsStarted = 0;
    uint64_t navigations = 0;
    uint64_t navigationsRequested = 0; // by the page itself (a link, a script), in this tab
    platform::JSON draggedData; // what a drag the page began carries, while the app holds that drag
    uint64_t fileChoosersOpened = 0; // while intercepted (filechooser.h); the last one:
    FileChooser fileChooser;
    std::string focusEmulatedIn; // the session that makes the page behave as focused (cdp/input.h)
    int64_t nextElementNumber = 1;     // past every element number given out in the page (elements.h)
    // Frames that run out of the page's process (site isolation), each with
    // a session of its own: frame ID → session.
    std::map<std::string, std::string> frameSessions;
    std::map<std::string, FrameRecord> frames; // frames of other origins reached, by frame ID (frames.h)
    std::vector<FrameNumbers> frameNumbers;
    // The rules of the agent that last acted on the page (confinement.h);
    // nothing once a terminal command has. A page it opens keeps them.
    std::optional<AgentRules> confinement;
    // Which of its requests the browser holds for the app to judge ("*",
    // "file:*", or none), and whether the app is taking it to a file: it
    // holds a page's files only while its document is one or is coming.
    std::string heldRequests;
    bool openingFile = false;
    // The last address the rules kept the page or its frames from opening:
    // its number among all such (Browser::openingsRefused; 0: none), and why,
    // as the agent is told.
    uint64_t lastRefusalNumber = 0;
    std::string lastRefusal;
    bool lastRefusalInFrame = false;
    bool operator==(const PageDetails&) const = default;
};

// A page: who it is and what the model's rules see of it (its IDs, which the
// indexes follow, and whether it is hidden), which change only through the
// model's whole operations, and its details.
struct PageRecord : PageDetails {
    std::string pageId;
    std::string targetId;
    std::string sessionId; // empty until the app's session is attached
    std::string browserContextId;
    std::string openerPageId; // the page that opened it, when a page did
    bool hidden = false;
    bool incognito = false;
    uint64_t withdrawnWindow = 0; // its browser window, taken off the screen (offscreen.h); 0: none
    bool operator==(const PageRecord&) const = default;
};

// A page that went away.
struct ClosedPage {
    std::string pageId;
    std::string browserContextId;
    bool lastOfIncognitoContext = false; // the context can go too
};

class Pages {
public:
    // A page target has appeared: its record, made with a new ID the first
    // time the target is seen. A page opened by a hidden page is hidden too.
    PageRecord appear(const cdp::TargetInfo& target);
    void attach(const std::string& targetId, const std::string& sessionId);
    void describe(const std::string& targetId, const std::string& url, const std::string& title);
    // The title the browser shows now for the page's document at url; a word
    // about another address is left to the page's own events.
    void retitle(const std::string& targetId, const std::string& url, const std::string& title);
    std::optional<ClosedPage> remove(const std::string& targetId);

    void setLoading(const std::string& pageId, bool loading);
    void setAddress(const std::string& pageId, const std::string& url);
    void setHidden(const std::string& pageId, bool hidden);
    void countLoadStart(const std::string& pageId);
    void countNavigation(const std::string& pageId);
    void setDraggedData(const std::string& pageId, const platform::JSON& data);
    // Notes that the session now makes the page behave as focused; false when it already did.
    bool noteFocusEmulated(const std::string& pageId, const std::string& sessionId);
    // Element numbers up to next have been given out in the page; keeps the largest.
    void sawElementNumbers(const std::string& pageId, int64_t next);

    // Pages in this browser context are incognito.
    void addIncognitoContext(const std::string& browserContextId);
    bool isIncognitoContext(const std::string& browserContextId) const { return incognitoContexts.contains(browserContextId); }

    std::optional<PageRecord> find(const std::string& pageId);
    // The record itself, for a change to it; null when there is none.
    PageRecord* get(const std::string& pageId);
    std::optional<PageRecord> findByTarget(const std::string& targetId);
    std::optional<PageRecord> findBySession(const std::string& sessionId);
    std::optional<std::string> pageIdOfSession(const std::string& sessionId) const;
    std::vector<PageRecord> all();

    // The indexes: page ID by target ID, and by session ID.
    const std::map<std::string, std::string>& targetIndex() const { return pageByTarget; }
    const std::map<std::string, std::string>& sessionIndex() const { return pageBySession; }

private:
    PageRecord* byTarget(const std::string& targetId);

    std::map<std::string, PageRecord> pages; // by page ID
    std::map<std::string, std::string> pageByTarget;
    std::map<std::string, std::string> pageBySession;
    std::set<std::string> incognitoContexts;
    unsigned long lastNumber = 0;
};
