// The model: the pages, windows, tab groups and open dialogs of the browser,
// and what is known of its downloads, as one owner under one lock. Its rules span all four (a page is in exactly
// one window; a window with pages has one of them active; every page of a
// hidden window is hidden; a group's pages sit in the group's window; a
// dialog belongs to an open page: rules.h has them all), so it changes only
// through whole operations that keep them: a page appeared, a page closed,
// move a page to a window, group pages. The browser's events (events.cpp)
// and the tools both change it only through these; every read is a copy.
//
// Each change announces itself (changes.h) once it is done, so a waiter never
// sees half of one. The model checks its rules after each change: a build
// with tests or a sanitizer ends at the first one broken, naming it (CMake's
// CORVCTL_RULE_BREAKS_ABORT), and any other logs it; the tests also ask
// ruleBreaks() after every scripted event.
#pragma once

#include "app/cdp/target.h"
#include "app/model/changes.h"
#include "app/model/dialogs.h"
#include "app/model/downloads.h"
#include "app/model/groups.h"
#include "app/model/page.h"
#include "app/model/pages.h"
#include "app/model/rules.h"
#include "app/model/windows.h"

#include <functional>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

class Model {
public:
    explicit Model(Changes& changes);

    // Reads.
    std::optional<PageRecord> page(const std::string& pageId);
    std::optional<PageRecord> pageByTarget(const std::string& targetId);
    std::optional<PageRecord> pageBySession(const std::string& sessionId);
    std::vector<PageRecord> pages();
    std::optional<Placement> placement(const std::string& pageId);
    std::optional<WindowRecord> window(const std::string& windowId);
    // In the order they were made.
    std::vector<WindowRecord> windows();
    std::optional<std::string> focusedWindowId();
    // The active page of the focused window.
    std::optional<std::string> focusedPageId();
    std::optional<GroupRecord> group(const std::string& groupId);
    std::optional<std::string> groupOf(const std::string& pageId);
    std::vector<GroupRecord> groups();
    // The same with each group's pages in their window's tab order.
    std::optional<GroupRecord> groupInTabOrder(const std::string& groupId);
    std::vector<GroupRecord> groupsInTabOrder();
    std::optional<Dialog> dialogIn(const std::string& pageId);
    // Whether an open dialog holds the page of that session (its own, not a frame's).
    bool sessionHeldByDialog(const std::string& sessionId);
    // The page as agents see it; nothing when it has closed.
    std::optional<Page> pageObject(const std::string& pageId);
    // Every page, window by window in tab order, hidden ones included.
    std::vector<Page> listPages();

    // A page target appeared: its record (made the first time the target is
    // seen), placed in its opener's window, else the focused one. It becomes
    // its window's active page when its opener was (a link opened in a new
    // tab comes forward) or when the window has none yet.
    PageRecord pageAppeared(const cdp::TargetInfo& target);
    void pageAttached(const std::string& targetId, const std::string& sessionId);
    void pageDescribed(const std::string& targetId, const std::string& url, const std::string& title);
    void pagesRetitled(const std::vector<cdp::TargetInfo>& targets);
    // A page target went: out of its window (which picks another active
    // page, and goes when left empty unless it is the last), its group and
    // its dialog.
    std::optional<ClosedPage> pageClosed(const std::string& targetId);
    // Changes what no rule spans: a page's details (its address, loading
    // state, counts and notes). Nothing when the page has closed; the change
    // returns whether it changed anything worth announcing.
    bool changePage(const std::string& pageId, const std::function<bool(PageDetails&)>& change);
    // Pages in this browser context are incognito.
    void addIncognitoContext(const std::string& browserContextId);
    bool isIncognitoContext(const std::string& browserContextId);

    // A new, empty window; the first one made gets the focus.
    std::string createWindow(bool hidden);
    // Removes the window when it has no pages; whether it went.
    bool removeEmptyWindow(const std::string& windowId);
    void focusWindow(const std::string& windowId);

    // A page the app opened goes to the end of the window asked for; hidden,
    // it is marked so. With activate it becomes that window's active page.
    void placeOpenedPage(const std::string& pageId, const std::string& windowId, bool hidden, bool activate);
    // The page is shown, its window's active page, and its window has the focus.
    void showPage(const std::string& pageId);
    // The hidden window comes out: it is hidden no more, and nor are its
    // pages, but those whose browser window still waits off the screen.
    void showWindow(const std::string& windowId);
    // While the returned guard lives, the page is on its way out of the
    // person's sight (it closes, or goes into a hidden window). Asked and
    // marked in one step, so that of two pages going at once one sees the
    // other go: otherStaysShown tells whether another page is shown and is
    // not on its way out too.
    struct LeavingSight {
        LeavingSight(Model& model, std::string pageId);
        LeavingSight(const LeavingSight&) = delete;
        LeavingSight& operator=(const LeavingSight&) = delete;
        ~LeavingSight();
        Model& model;
        std::string pageId;
        bool otherStaysShown = false;
    };
    [[nodiscard]] LeavingSight leaveSight(const std::string& pageId);
    // The hidden page's browser window waits off the screen (offscreen.h),
    // or is back on it (0). False, with nothing marked, when the page is
    // shown: a shown page's window is on the screen.
    bool markOffScreen(const std::string& pageId, uint64_t window);
    // Moves the page within its window; its new index.
    std::optional<size_t> movePage(const std::string& pageId, size_t index);
    // The page goes to the end of the window: its old window picks another
    // active page and goes when left empty (unless it is the last), and the
    // page leaves its group. Into a hidden window the page is hidden too; it
    // becomes the window's active page when that has none (and it is shown
    // or the window hidden). False when the page or the window has gone.
    bool movePageToWindow(const std::string& pageId, const std::string& windowId);

    // Groups keep to pages of their window: pages of another window, or
    // closed, are left out; with none left, no group is made.
    std::optional<GroupRecord> createGroup(const std::string& windowId, const std::vector<std::string>& pageIds, const std::string& title, const std::optional<std::string>& color);
    std::optional<GroupRecord> addToGroup(const std::string& groupId, const std::vector<std::string>& pageIds);
    std::optional<GroupRecord> updateGroup(const std::string& groupId, const std::optional<std::string>& title, const std::optional<std::string>& color);
    void ungroup(const std::vector<std::string>& pageIds);
    void removeGroup(const std::string& groupId);

    // A dialog opened in the page: accepted at once while a terminal command
    // runs there, else recorded (a page that has closed has none). Deciding
    // and recording are one step, so that a terminal command that starts
    // meanwhile either finds the dialog open or has it accepted.
    DialogFate dialogOpened(const std::string& pageId, const Dialog& dialog);
    void dialogClosed(const std::string& pageId);
    // Which opening the page's open dialog is; 0 when none is open.
    uint64_t dialogOpening(const std::string& pageId);
    // Closes the page's dialog if it is still that opening: the next one may
    // have opened before the browser's answer for this one came. Whether it did.
    bool dialogClosedIfStill(const std::string& pageId, uint64_t opening);
    // While the returned guard lives, dialogs that open in the page are accepted at once.
    struct AutoAccept {
        AutoAccept(Model& model, std::string pageId);
        AutoAccept(const AutoAccept&) = delete;
        AutoAccept& operator=(const AutoAccept&) = delete;
        ~AutoAccept();
        Model& model;
        std::string pageId;
    };
    [[nodiscard]] AutoAccept autoAcceptingDialogs(const std::string& pageId);

    // A download began: its record, numbered; false when it was known already.
    bool downloadBegan(Download download);
    // Its final name was taken (path), or could not be (why).
    void downloadPlaced(const std::string& guid, const std::string& path, const std::string& failure);
    // How far it got; the record when this ends it (its files are then
    // finished, and downloadFinished tells how that went).
    std::optional<Download> downloadProgressed(const std::string& guid, double receivedBytes, double totalBytes, DownloadState state);
    void downloadFinished(const std::string& guid, DownloadState state, const std::string& failure);
    // The number the next download will get.
    uint64_t nextDownloadNumber();
    std::optional<Download> download(const std::string& guid);
    // The downloads that began with a number of at least from, oldest first.
    std::vector<Download> downloadsSince(uint64_t from);

    // What the model's rules span, at one moment.
    ModelContents contents();
    // The rules the model breaks now; empty when all hold.
    std::vector<RuleBreak> ruleBreaks();

private:
    // Runs the change under the lock, then announces it.
    template <class Change>
    auto change(Change&& body);
    ModelContents contentsLocked();
    void checkRules();
    std::set<std::string> hiddenPageIds();
    void takeOutOfWindow(const std::string& pageId);
    void placeInWindow(const std::string& pageId, const std::string& windowId);
    std::optional<Page> pageObjectLocked(const std::string& pageId);
    GroupRecord inTabOrder(GroupRecord group);

    Changes& changes;
    std::mutex mutex;
    Pages pageTable;
    Windows windowTable;
    Groups groupTable;
    Dialogs dialogTable;
    DownloadTable downloadTable;
    std::multiset<std::string> pagesLeavingSight;
};
