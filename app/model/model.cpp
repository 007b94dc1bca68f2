/*
 * Keeps the app's picture of the browser's pages, windows, tab groups, dialogs and downloads in
 * tables behind one mutex. Changes that could break a rule between the tables run as a body inside
 * change(), which locks, runs the body, checks the rules and announces once the lock is released;
 * downloads and the small page updates lock by hand and skip that check. Readers get values copied
 * under the lock, so they may be out of date as soon as they are returned. Helpers that take no
 * lock themselves, such as placeInWindow and contentsLocked, need a caller that holds it.
 */
#include "app/model/model.h"

#include "platform/log.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <type_traits>

namespace {

// Builds with tests or a sanitizer end at the first broken rule, so that
// whatever broke it fails there and then.
#ifdef CORVCTL_RULE_BREAKS_ABORT
constexpr bool ruleBreaksAbort = true;
#else
constexpr bool ruleBreaksAbort = false;
#endif

} // namespace

Model::Model(Changes& changes)
    : changes(changes)
{
}

// The body runs with the mutex held, so it works on the tables directly: the public methods would
// lock the mutex a second time. What the body returns becomes the result of the change.
template <class Change>
auto Model::change(Change&& body)
{
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released first and the announcement follows. A waiter's condition may read the model, as the
    // one in drag() does, and would otherwise run into the held lock. Being a destructor, it also
    // announces when the body returns early or throws.
    struct AnnounceAfter {
        Changes& changes;
        ~AnnounceAfter() { changes.announce(); }
    } announce {changes};
    std::lock_guard lock(mutex);
    // A void result cannot be held in a variable, hence the two branches. In both, the rules are
    // checked before the lock goes, so a break found here belongs to this change and not to
    // another thread's.
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        checkRules();
    } else {
        auto result = body();
        checkRules();
        return result;
    }
}

// Needs the mutex held, which is why it reads contentsLocked() and not contents().
void Model::checkRules()
{
    std::vector<RuleBreak> breaks = ruleBreaksIn(contentsLocked());
    for (const RuleBreak& broken : breaks)
        logMessage("the model breaks the rule \"" + broken.rule + "\": " + broken.detail);
    // Comes after the loop so that every broken rule is in the log before the process ends. Where
    // ruleBreaksAbort is false, the app goes on with the contents as they are.
    if (ruleBreaksAbort && !breaks.empty())
        std::abort();
}

// A copy, as with the other lookups here: the page may change or close right after. A decision
// that must still hold when it is acted on belongs inside a change() body, together with the act.
std::optional<PageRecord> Model::page(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return pageTable.find(pageId);
}

std::optional<PageRecord> Model::pageByTarget(const std::string& targetId)
{
    std::lock_guard lock(mutex);
    return pageTable.findByTarget(targetId);
}

std::optional<PageRecord> Model::pageBySession(const std::string& sessionId)
{
    std::lock_guard lock(mutex);
    return pageTable.findBySession(sessionId);
}

std::vector<PageRecord> Model::pages()
{
    std::lock_guard lock(mutex);
    return pageTable.all();
}

std::optional<Placement> Model::placement(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return windowTable.placement(pageId);
}

std::optional<WindowRecord> Model::window(const std::string& windowId)
{
    std::lock_guard lock(mutex);
    return windowTable.find(windowId);
}

std::vector<WindowRecord> Model::windows()
{
    std::lock_guard lock(mutex);
    return windowTable.all();
}

std::optional<std::string> Model::focusedWindowId()
{
    std::lock_guard lock(mutex);
    return windowTable.focusedWindowId();
}

std::optional<std::string> Model::focusedPageId()
{
    std::lock_guard lock(mutex);
    return windowTable.focusedPageId();
}

std::optional<GroupRecord> Model::group(const std::string& groupId)
{
    std::lock_guard lock(mutex);
    return groupTable.find(groupId);
}

std::optional<std::string> Model::groupOf(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return groupTable.groupOf(pageId);
}

std::vector<GroupRecord> Model::groups()
{
    std::lock_guard lock(mutex);
    return groupTable.all();
}

// Needs the mutex held. Sorts the members by their index in the window; a page without a placement
// gets the largest index and goes last, and the stable sort keeps such pages in their former
// order. Members p3, p1, p2 with indexes 2, 0 and none come out as p1, p3, p2.
GroupRecord Model::inTabOrder(GroupRecord group)
{
    auto index = [&](const std::string& pageId) {
        std::optional<Placement> placement = windowTable.placement(pageId);
        return placement ? placement->index : std::numeric_limits<size_t>::max();
    };
    std::stable_sort(group.pageIds.begin(), group.pageIds.end(), [&](const std::string& a, const std::string& b) { return index(a) < index(b); });
    return group;
}

// Group and placements are read under one lock, so the order fits the membership of the same
// moment.
std::optional<GroupRecord> Model::groupInTabOrder(const std::string& groupId)
{
    std::lock_guard lock(mutex);
    std::optional<GroupRecord> group = groupTable.find(groupId);
    return group ? std::optional(inTabOrder(std::move(*group))) : std::nullopt;
}

std::vector<GroupRecord> Model::groupsInTabOrder()
{
    std::lock_guard lock(mutex);
    std::vector<GroupRecord> groups;
    for (GroupRecord& group : groupTable.all())
        groups.push_back(inTabOrder(std::move(group)));
    return groups;
}

std::optional<Dialog> Model::dialogIn(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return dialogTable.openIn(pageId);
}

// Goes from the session to its page and from there to the page's dialog; an opening number of 0
// means that no dialog is open. A session that belongs to no known page is not held.
bool Model::sessionHeldByDialog(const std::string& sessionId)
{
    std::lock_guard lock(mutex);
    std::optional<std::string> pageId = pageTable.pageIdOfSession(sessionId);
    return pageId && dialogTable.openingIn(*pageId) != 0;
}

// Joins the page, group and window tables into one object; needs the mutex held. For a page in no
// window, windowId, index and active keep their defaults.
std::optional<Page> Model::pageObjectLocked(const std::string& pageId)
{
    std::optional<PageRecord> record = pageTable.find(pageId);
    if (!record)
        return std::nullopt;
    Page page;
    page.pageId = record->pageId;
    page.tabId = record->targetId;
    page.url = record->url;
    page.title = record->title;
    page.hidden = record->hidden;
    page.incognito = record->incognito;
    page.loading = record->loading;
    page.crashed = record->crashed;
    page.groupId = groupTable.groupOf(pageId);
    if (std::optional<Placement> placement = windowTable.placement(pageId)) {
        page.windowId = placement->windowId;
        page.index = placement->index;
        page.active = placement->active;
    }
    return page;
}

std::optional<Page> Model::pageObject(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return pageObjectLocked(pageId);
}

// The order is that of the window table, then of the pages within each window. A page without a
// window is therefore not listed.
std::vector<Page> Model::listPages()
{
    std::lock_guard lock(mutex);
    std::vector<Page> list;
    for (const WindowRecord& window : windowTable.all()) {
        for (const std::string& pageId : window.pageIds) {
            if (std::optional<Page> page = pageObjectLocked(pageId))
                list.push_back(std::move(*page));
        }
    }
    return list;
}

// Needs the mutex held. Whether a page is hidden stands in its page record, so the window table
// has to be handed this set when a page is taken out.
std::set<std::string> Model::hiddenPageIds()
{
    std::set<std::string> hidden;
    for (const PageRecord& page : pageTable.all()) {
        if (page.hidden)
            hidden.insert(page.pageId);
    }
    return hidden;
}

void Model::takeOutOfWindow(const std::string& pageId)
{
    windowTable.removePage(pageId, hiddenPageIds());
}

// Needs the mutex held. A page already in the window is left alone, so it keeps its position and
// its group. A window emptied by the move stays; movePageToWindow removes it itself.
void Model::placeInWindow(const std::string& pageId, const std::string& windowId)
{
    std::optional<Placement> placement = windowTable.placement(pageId);
    if (placement && placement->windowId == windowId)
        return;
    if (placement) {
        takeOutOfWindow(pageId);
        // A group keeps to its window.
        groupTable.ungroup({pageId});
    }
    windowTable.place(pageId, windowId);
}

// Picks the window of the opener, else the one in focus, else the first in the table: a page
// opened from window w2 while w1 has the focus goes to w2. With no window at all it is recorded
// but not placed. A page that already has a placement is returned as it is, so hearing of it twice
// does not move it.
PageRecord Model::pageAppeared(const cdp::TargetInfo& target)
{
    return change([&] {
        PageRecord page = pageTable.appear(target);
        if (windowTable.placement(page.pageId))
            return page;
        std::optional<Placement> opener = page.openerPageId.empty() ? std::nullopt : windowTable.placement(page.openerPageId);
        std::optional<std::string> windowId = opener ? std::optional(opener->windowId) : windowTable.focusedWindowId();
        if (!windowId) {
            std::vector<WindowRecord> windows = windowTable.all();
            if (windows.empty())
                return page;
            windowId = windows.front().windowId;
        }
        std::optional<WindowRecord> window = windowTable.find(*windowId);
        // Only with no window in focus can the window be a hidden one.
        if (window && window->hidden)
            page.hidden = pageTable.get(page.pageId)->hidden = true;
        windowTable.place(page.pageId, *windowId);
        // A page opened from its window's active page becomes active in turn, unless it is hidden;
        // one opened from a background page stays behind. The window copy dates from before the
        // placing, so an empty activePageId means that the window had no active page until now,
        // and then even a hidden page is made active.
        if ((!page.hidden && opener && opener->active) || (window && window->activePageId.empty()))
            windowTable.activatePage(page.pageId);
        return page;
    });
}

// These two change no rule the model keeps, and come with every page and
// every navigation: no check of the rules after them.
void Model::pageAttached(const std::string& targetId, const std::string& sessionId)
{
    {
        // The inner block ends before the announcement, so the lock is already released, as in
        // change(). The other methods that lock by hand and announce have the same shape.
        std::lock_guard lock(mutex);
        pageTable.attach(targetId, sessionId);
    }
    changes.announce();
}

void Model::pageDescribed(const std::string& targetId, const std::string& url, const std::string& title)
{
    {
        std::lock_guard lock(mutex);
        pageTable.describe(targetId, url, title);
    }
    changes.announce();
}

// Makes no announcement, so it wakes no waiter by itself. All targets are updated under one lock,
// so a reader does not see half of them retitled.
void Model::pagesRetitled(const std::vector<cdp::TargetInfo>& targets)
{
    std::lock_guard lock(mutex);
    for (const cdp::TargetInfo& target : targets)
        pageTable.retitle(target.targetId, target.url, target.title);
}

std::optional<ClosedPage> Model::pageClosed(const std::string& targetId)
{
    return change([&] {
        std::optional<ClosedPage> closed = pageTable.remove(targetId);
        if (!closed)
            return closed;
        // Read before the page is taken out, since afterwards nothing would tell which window it
        // has left.
        std::optional<Placement> placement = windowTable.placement(closed->pageId);
        takeOutOfWindow(closed->pageId);
        groupTable.ungroup({closed->pageId});
        // A window goes with its last page, as on screen; the app keeps its last window.
        if (placement && windowTable.all().size() > 1) {
            std::optional<WindowRecord> window = windowTable.find(placement->windowId);
            if (window && window->pageIds.empty())
                windowTable.remove(window->windowId);
        }
        dialogTable.closed(closed->pageId);
        return closed;
    });
}

// The body runs under the lock, so it must not call back into the model. It returns whether it
// changed anything, and only then are waiters woken. False also means that the page is unknown.
// The rules are not checked afterwards.
bool Model::changePage(const std::string& pageId, const std::function<bool(PageDetails&)>& body)
{
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        if (PageRecord* page = pageTable.get(pageId))
            changed = body(*page);
    }
    if (changed)
        changes.announce();
    return changed;
}

void Model::addIncognitoContext(const std::string& browserContextId)
{
    std::lock_guard lock(mutex);
    pageTable.addIncognitoContext(browserContextId);
}

bool Model::isIncognitoContext(const std::string& browserContextId)
{
    std::lock_guard lock(mutex);
    return pageTable.isIncognitoContext(browserContextId);
}

std::string Model::createWindow(bool hidden)
{
    return change([&] { return windowTable.create(hidden); });
}

// The look and the removal share one lock, so no page can be placed in the window in between. An
// unknown window gives false, as one with pages does.
bool Model::removeEmptyWindow(const std::string& windowId)
{
    return change([&] {
        std::optional<WindowRecord> window = windowTable.find(windowId);
        if (!window || !window->pageIds.empty())
            return false;
        windowTable.remove(windowId);
        return true;
    });
}

void Model::focusWindow(const std::string& windowId)
{
    change([&] { windowTable.focus(windowId); });
}

// Does nothing when the page or the window has gone meanwhile. The hidden mark is only set here,
// not cleared: a page that was hidden before stays so, even in a shown window.
void Model::placeOpenedPage(const std::string& pageId, const std::string& windowId, bool hidden, bool activate)
{
    change([&] {
        PageRecord* page = pageTable.get(pageId);
        std::optional<WindowRecord> window = windowTable.find(windowId);
        if (!page || !window)
            return;
        if (hidden || window->hidden)
            page->hidden = true;
        placeInWindow(pageId, windowId);
        if (activate || window->activePageId.empty())
            windowTable.activatePage(pageId);
    });
}

// The three steps form one change, so no reader finds the page active but still hidden. A page
// without a window is only marked as shown and passed on for activation; there is no window to
// focus.
void Model::showPage(const std::string& pageId)
{
    change([&] {
        PageRecord* page = pageTable.get(pageId);
        if (!page)
            return;
        page->hidden = false;
        windowTable.activatePage(pageId);
        if (std::optional<Placement> placement = windowTable.placement(pageId))
            windowTable.focus(placement->windowId);
    });
}

void Model::showWindow(const std::string& windowId)
{
    change([&] {
        std::optional<WindowRecord> window = windowTable.find(windowId);
        if (!window)
            return;
        windowTable.show(windowId);
        for (const std::string& pageId : window->pageIds) {
            // A page whose own window is still withdrawn from the screen stays hidden, although
            // the window around it is shown.
            if (PageRecord* page = pageTable.get(pageId); page && !page->withdrawnWindow)
                page->hidden = false;
        }
    });
}

// A nonzero window records what was withdrawn for the page, 0 clears the record. Recording is
// refused with false when the page is no longer hidden, because it was shown in the meantime;
// clearing is not refused. For a page that is gone there is nothing to record, and the answer is
// true.
bool Model::markOffScreen(const std::string& pageId, uint64_t window)
{
    return change([&] {
        PageRecord* page = pageTable.get(pageId);
        if (page && window && !page->hidden)
            return false;
        if (page)
            page->withdrawnWindow = window;
        return true;
    });
}

// The page counts as leaving for as long as this object lives. Looking at the others and joining
// them happen under one lock, so two pages leaving together cannot each rely on the other: with
// only A and B shown, A comes first and finds B staying, then B finds A already leaving and does
// not count it.
Model::LeavingSight::LeavingSight(Model& model, std::string pageId)
    : model(model)
    , pageId(std::move(pageId))
{
    std::lock_guard lock(model.mutex);
    for (const PageRecord& page : model.pageTable.all()) {
        if (page.pageId != this->pageId && !page.hidden && !model.pagesLeavingSight.contains(page.pageId))
            otherStaysShown = true;
    }
    model.pagesLeavingSight.insert(this->pageId);
}

Model::LeavingSight::~LeavingSight()
{
    std::lock_guard lock(model.mutex);
    // Erasing by iterator takes out a single entry, where erasing by value would take out every
    // equal one. The constructor has put the entry there, so find() has something to return.
    model.pagesLeavingSight.erase(model.pagesLeavingSight.find(pageId));
}

Model::LeavingSight Model::leaveSight(const std::string& pageId)
{
    // The braces build the object directly in the caller's hands, with no temporary whose
    // destructor would end the leaving early.
    return {*this, pageId};
}

std::optional<size_t> Model::movePage(const std::string& pageId, size_t index)
{
    return change([&] { return windowTable.movePage(pageId, index); });
}

// Both target and placement are copies from before the move: the first tells whether the window
// had an active page, the second which window the page has left. Being there already counts as
// success. If p1 was the only page of w1 and moves to w2, w1 is removed.
bool Model::movePageToWindow(const std::string& pageId, const std::string& windowId)
{
    return change([&] {
        PageRecord* page = pageTable.get(pageId);
        std::optional<WindowRecord> target = windowTable.find(windowId);
        if (!page || !target)
            return false;
        std::optional<Placement> placement = windowTable.placement(pageId);
        if (placement && placement->windowId == windowId)
            return true;
        if (target->hidden)
            page->hidden = true;
        placeInWindow(pageId, windowId);
        if (target->activePageId.empty())
            windowTable.activatePage(pageId);
        if (placement && windowTable.all().size() > 1) {
            std::optional<WindowRecord> left = windowTable.find(placement->windowId);
            if (left && left->pageIds.empty())
                windowTable.remove(left->windowId);
        }
        return true;
    });
}

namespace {

// The pages of the list that are open in the window, once each.
std::vector<std::string> pagesInWindow(Windows& windows, const std::vector<std::string>& pageIds, const std::string& windowId)
{
    // Keeps the order of the list: p1, p2, p1, p9 with p9 in another window gives p1, p2.
    std::vector<std::string> kept;
    for (const std::string& pageId : pageIds) {
        std::optional<Placement> placement = windows.placement(pageId);
        if (placement && placement->windowId == windowId && std::find(kept.begin(), kept.end(), pageId) == kept.end())
            kept.push_back(pageId);
    }
    return kept;
}

} // namespace

// Pages outside the window are dropped without an error, since a group keeps to one window. If
// none remain, no group is made and the result is empty.
std::optional<GroupRecord> Model::createGroup(const std::string& windowId, const std::vector<std::string>& pageIds, const std::string& title, const std::optional<std::string>& color)
{
    return change([&]() -> std::optional<GroupRecord> {
        std::vector<std::string> members = pagesInWindow(windowTable, pageIds, windowId);
        if (members.empty())
            return std::nullopt;
        return groupTable.create(windowId, members, title, color);
    });
}

std::optional<GroupRecord> Model::addToGroup(const std::string& groupId, const std::vector<std::string>& pageIds)
{
    return change([&]() -> std::optional<GroupRecord> {
        std::optional<GroupRecord> group = groupTable.find(groupId);
        if (!group)
            return std::nullopt;
        return groupTable.add(groupId, pagesInWindow(windowTable, pageIds, group->windowId));
    });
}

std::optional<GroupRecord> Model::updateGroup(const std::string& groupId, const std::optional<std::string>& title, const std::optional<std::string>& color)
{
    return change([&] { return groupTable.update(groupId, title, color); });
}

void Model::ungroup(const std::vector<std::string>& pageIds)
{
    change([&] { groupTable.ungroup(pageIds); });
}

void Model::removeGroup(const std::string& groupId)
{
    change([&] { groupTable.remove(groupId); });
}

DialogFate Model::dialogOpened(const std::string& pageId, const Dialog& dialog)
{
    return change([&] {
        // Tested first, so a dialog to be accepted at once is not recorded, and
        // sessionHeldByDialog does not report its page as held on its account. This holds even for
        // a page the table does not know.
        if (dialogTable.acceptsAtOnce(pageId))
            return DialogFate::acceptAtOnce;
        if (!pageTable.get(pageId))
            return DialogFate::pageGone;
        dialogTable.opened(pageId, dialog);
        return DialogFate::recorded;
    });
}

void Model::dialogClosed(const std::string& pageId)
{
    change([&] { dialogTable.closed(pageId); });
}

// The number identifies one opening of a dialog. Take it before asking the browser to close the
// dialog, then hand it to dialogClosedIfStill.
uint64_t Model::dialogOpening(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return dialogTable.openingIn(pageId);
}

bool Model::dialogClosedIfStill(const std::string& pageId, uint64_t opening)
{
    bool closed = false;
    change([&] {
        // If opening 4 is being settled and the page has meanwhile opened another dialog as 5, the
        // numbers differ and the new one stays. The test for 0 keeps a caller that saw no dialog
        // from matching a page that has none.
        if (opening != 0 && dialogTable.openingIn(pageId) == opening) {
            dialogTable.closed(pageId);
            closed = true;
        }
    });
    return closed;
}

// While this object lives, dialogOpened answers acceptAtOnce for the page; the destructor ends
// that on every way out of the caller's scope.
Model::AutoAccept::AutoAccept(Model& model, std::string pageId)
    : model(model)
    , pageId(std::move(pageId))
{
    std::lock_guard lock(model.mutex);
    model.dialogTable.startAutoAccepting(this->pageId);
}

Model::AutoAccept::~AutoAccept()
{
    std::lock_guard lock(model.mutex);
    model.dialogTable.stopAutoAccepting(pageId);
}

Model::AutoAccept Model::autoAcceptingDialogs(const std::string& pageId)
{
    return {*this, pageId};
}

// Numbers follow the order in which downloads begin. A guid already known gives false and uses up
// no number.
bool Model::downloadBegan(Download download)
{
    {
        std::lock_guard lock(mutex);
        if (downloadTable.downloads.contains(download.guid))
            return false;
        download.number = ++downloadTable.lastNumber;
        downloadTable.downloads[download.guid] = download;
    }
    changes.announce();
    return true;
}

void Model::downloadPlaced(const std::string& guid, const std::string& path, const std::string& failure)
{
    {
        std::lock_guard lock(mutex);
        auto found = downloadTable.downloads.find(guid);
        if (found == downloadTable.downloads.end())
            return;
        Download& download = found->second;
        download.path = path;
        // An empty path means that the file could not be placed. The download is then canceled,
        // unless its end is already being handled: in that case downloadFinished sets the final
        // state.
        if (path.empty()) {
            download.failure = failure;
            if (!downloadTable.finishing.contains(guid))
                download.state = DownloadState::canceled;
        }
    }
    changes.announce();
}

// An end is taken in two steps. The first report of one puts the guid in finishing and returns a
// copy, while the record stays inProgress until downloadFinished. So a report of 50 of 100 bytes
// returns nothing, the completed one returns the copy, and a second completed one returns nothing;
// the end is handed out once.
std::optional<Download> Model::downloadProgressed(const std::string& guid, double receivedBytes, double totalBytes, DownloadState state)
{
    std::optional<Download> ended;
    {
        std::lock_guard lock(mutex);
        auto found = downloadTable.downloads.find(guid);
        if (found == downloadTable.downloads.end() || found->second.state != DownloadState::inProgress || downloadTable.finishing.contains(guid))
            return std::nullopt;
        Download& download = found->second;
        download.receivedBytes = receivedBytes;
        download.totalBytes = totalBytes;
        if (state != DownloadState::inProgress) {
            downloadTable.finishing.insert(guid);
            ended = download;
        }
    }
    changes.announce();
    return ended;
}

void Model::downloadFinished(const std::string& guid, DownloadState state, const std::string& failure)
{
    {
        std::lock_guard lock(mutex);
        auto found = downloadTable.downloads.find(guid);
        if (found == downloadTable.downloads.end())
            return;
        // The final state is set and the finishing mark dropped under one lock, so a late report
        // finds either the mark or the ended state and is ignored. The failure given here replaces
        // one left by downloadPlaced.
        found->second.state = state;
        found->second.failure = failure;
        downloadTable.finishing.erase(guid);
    }
    changes.announce();
}

// Reserves nothing. Read it before an action and pass it to downloadsSince afterwards: if the last
// number was 3, this gives 4, and downloads 4 and 5 begun since are both listed.
uint64_t Model::nextDownloadNumber()
{
    std::lock_guard lock(mutex);
    return downloadTable.lastNumber + 1;
}

std::optional<Download> Model::download(const std::string& guid)
{
    std::lock_guard lock(mutex);
    auto found = downloadTable.downloads.find(guid);
    return found == downloadTable.downloads.end() ? std::nullopt : std::optional(found->second);
}

std::vector<Download> Model::downloadsSince(uint64_t from)
{
    std::lock_guard lock(mutex);
    std::vector<Download> list;
    for (const auto& [guid, download] : downloadTable.downloads) {
        if (download.number >= from)
            list.push_back(download);
    }
    // The table is keyed by guid, so its own order says nothing about which download began first.
    std::sort(list.begin(), list.end(), [](const Download& a, const Download& b) { return a.number < b.number; });
    return list;
}

ModelContents Model::contents()
{
    std::lock_guard lock(mutex);
    return contentsLocked();
}

// Only reports the breaks: unlike checkRules, it neither logs nor aborts.
std::vector<RuleBreak> Model::ruleBreaks()
{
    std::lock_guard lock(mutex);
    return ruleBreaksIn(contentsLocked());
}

// Needs the mutex held. The values are matched by position, so their order must follow the fields
// of ModelContents. Downloads are not part of it, so the rule check does not see them.
ModelContents Model::contentsLocked()
{
    return {pageTable.all(), pageTable.targetIndex(), pageTable.sessionIndex(), windowTable.all(), windowTable.focusedWindowId(), groupTable.all(), dialogTable.pagesWithDialogs()};
}
