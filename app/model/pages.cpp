/*
 * Keeps one record for each open page under its page ID, with two indexes that lead from a target
 * ID or a session ID to that page ID. appear enters a page in the records and the target index,
 * attach adds its session, and remove takes it out of all three. They have to change together,
 * because a record reached through an index is read with at, which throws when it is missing.
 * Changes for an unknown target or page are ignored, so a late event does no harm.
 */
#include "app/model/pages.h"

#include <algorithm>

// The pointer leads into the map itself. Adding other pages leaves it valid; removing this page
// ends it.
PageRecord* Pages::byTarget(const std::string& targetId)
{
    auto page = pageByTarget.find(targetId);
    return page == pageByTarget.end() ? nullptr : &pages.at(page->second);
}

PageRecord Pages::appear(const cdp::TargetInfo& target)
{
    PageRecord result;
    // A target seen before gets its record back unchanged: the address and title in this
    // TargetInfo are not taken over, which is the work of describe.
    if (PageRecord* known = byTarget(target.targetId))
        return *known;
    PageRecord page;
    page.pageId = "page-" + std::to_string(++lastNumber);
    page.targetId = target.targetId;
    page.browserContextId = target.browserContextId;
    // A new tab's first document is about:blank, before its address says so.
    page.url = target.url.empty() ? "about:blank" : target.url;
    page.title = target.title;
    page.incognito = incognitoContexts.contains(target.browserContextId);
    // The opener's marks are copied as they are now; a later change to the opener does not reach
    // this page. An opener that is no longer known gives none.
    if (PageRecord* opener = target.openerId.empty() ? nullptr : byTarget(target.openerId)) {
        page.openerPageId = opener->pageId;
        page.hidden = opener->hidden;
        page.confinement = opener->confinement;
        // A file's page may open other files; the web's may not (the browser sees to that).
        page.openingFile = opener->confinement && opener->url.starts_with("file:");
    }
    pageByTarget[page.targetId] = page.pageId;
    result = pages[page.pageId] = page;
    return result;
}

void Pages::attach(const std::string& targetId, const std::string& sessionId)
{
    PageRecord* page = byTarget(targetId);
    if (!page)
        return;
    // A page has one session at a time. Without this the old session ID would go on finding the
    // page, and would outlive it, since remove erases only the current one.
    if (!page->sessionId.empty())
        pageBySession.erase(page->sessionId);
    page->sessionId = sessionId;
    pageBySession[sessionId] = page->pageId;
}

void Pages::describe(const std::string& targetId, const std::string& url, const std::string& title)
{
    PageRecord* page = byTarget(targetId);
    if (!page)
        return;
    // The browser tells a page's address and title at several moments, and
    // a word it sent as the page committed can come after the title the
    // loaded document gave: an empty title does not undo a known one of the
    // same address.
    if (!title.empty() || url != page->url)
        page->title = title;
    page->url = url;
}

void Pages::retitle(const std::string& targetId, const std::string& url, const std::string& title)
{
    if (PageRecord* page = byTarget(targetId); page && page->url == url)
        page->title = title;
}

std::optional<ClosedPage> Pages::remove(const std::string& targetId)
{
    std::optional<ClosedPage> closed;
    PageRecord* page = byTarget(targetId);
    if (!page)
        return std::nullopt;
    // Copied out first, because erasing the record below ends what the pointer leads to.
    closed = ClosedPage {page->pageId, page->browserContextId, false};
    pageBySession.erase(page->sessionId);
    pageByTarget.erase(targetId);
    pages.erase(closed->pageId);
    if (incognitoContexts.contains(closed->browserContextId)) {
        bool contextUsed = false;
        // The closed page is already out of the map, so a match here is another page that still
        // needs the context.
        for (const auto& [pageId, other] : pages)
            contextUsed = contextUsed || other.browserContextId == closed->browserContextId;
        if (!contextUsed) {
            closed->lastOfIncognitoContext = true;
            incognitoContexts.erase(closed->browserContextId);
        }
    }
    return closed;
}

void Pages::setLoading(const std::string& pageId, bool loading)
{
    auto page = pages.find(pageId);
    if (page == pages.end() || page->second.loading == loading)
        return;
    page->second.loading = loading;
}

void Pages::setAddress(const std::string& pageId, const std::string& url)
{
    auto page = pages.find(pageId);
    if (page == pages.end())
        return;
    page->second.url = url;
}

void Pages::setHidden(const std::string& pageId, bool hidden)
{
    auto page = pages.find(pageId);
    if (page == pages.end())
        return;
    page->second.hidden = hidden;
}

void Pages::countLoadStart(const std::string& pageId)
{
    if (auto page = pages.find(pageId); page != pages.end())
        ++page->second.loadsStarted;
}

void Pages::countNavigation(const std::string& pageId)
{
    if (auto page = pages.find(pageId); page != pages.end())
        ++page->second.navigations;
}

void Pages::setDraggedData(const std::string& pageId, const platform::JSON& data)
{
    if (auto page = pages.find(pageId); page != pages.end())
        page->second.draggedData = data;
}

// Also false for an unknown page. A page attached to a new session gives true again, because the
// note is of the session and not just of the page.
bool Pages::noteFocusEmulated(const std::string& pageId, const std::string& sessionId)
{
    auto page = pages.find(pageId);
    if (page == pages.end() || page->second.focusEmulatedIn == sessionId)
        return false;
    page->second.focusEmulatedIn = sessionId;
    return true;
}

// Reports may come out of order: after 40, a report of 25 leaves 40, so a number already given out
// is not taken for a free one.
void Pages::sawElementNumbers(const std::string& pageId, int64_t next)
{
    if (auto page = pages.find(pageId); page != pages.end())
        page->second.nextElementNumber = std::max(page->second.nextElementNumber, next);
}

void Pages::addIncognitoContext(const std::string& browserContextId)
{
    incognitoContexts.insert(browserContextId);
}

// Gives a copy, which does not follow later changes; a change to the record goes through get.
std::optional<PageRecord> Pages::find(const std::string& pageId)
{
    auto page = pages.find(pageId);
    return page == pages.end() ? std::nullopt : std::optional(page->second);
}

std::optional<PageRecord> Pages::findByTarget(const std::string& targetId)
{
    PageRecord* page = byTarget(targetId);
    return page ? std::optional(*page) : std::nullopt;
}

std::optional<PageRecord> Pages::findBySession(const std::string& sessionId)
{
    auto page = pageBySession.find(sessionId);
    return page == pageBySession.end() ? std::nullopt : std::optional(pages.at(page->second));
}

std::optional<std::string> Pages::pageIdOfSession(const std::string& sessionId) const
{
    auto page = pageBySession.find(sessionId);
    return page == pageBySession.end() ? std::nullopt : std::optional(page->second);
}

// The order is that of the IDs as text, not of opening: "page-10" comes before "page-2".
std::vector<PageRecord> Pages::all()
{
    std::vector<PageRecord> list;
    for (const auto& [pageId, page] : pages)
        list.push_back(page);
    return list;
}

// The IDs in the record must not be changed through this pointer, since the indexes would not
// follow.
PageRecord* Pages::get(const std::string& pageId)
{
    auto page = pages.find(pageId);
    return page == pages.end() ? nullptr : &page->second;
}
