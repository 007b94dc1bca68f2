#include "app/model/pages.h"

Pages::Pages(Changes& changes)
    : changes(changes)
{
}

PageRecord* Pages::byTarget(const std::string& targetId)
{
    auto page = pageByTarget.find(targetId);
    return page == pageByTarget.end() ? nullptr : &pages.at(page->second);
}

PageRecord Pages::appear(const cdp::TargetInfo& target)
{
    PageRecord result;
    {
        std::lock_guard lock(mutex);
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
        if (PageRecord* opener = target.openerId.empty() ? nullptr : byTarget(target.openerId)) {
            page.openerPageId = opener->pageId;
            page.hidden = opener->hidden;
        }
        pageByTarget[page.targetId] = page.pageId;
        result = pages[page.pageId] = page;
    }
    changes.announce();
    return result;
}

void Pages::attach(const std::string& targetId, const std::string& sessionId)
{
    {
        std::lock_guard lock(mutex);
        PageRecord* page = byTarget(targetId);
        if (!page)
            return;
        if (!page->sessionId.empty())
            pageBySession.erase(page->sessionId);
        page->sessionId = sessionId;
        pageBySession[sessionId] = page->pageId;
    }
    changes.announce();
}

void Pages::describe(const std::string& targetId, const std::string& url, const std::string& title)
{
    {
        std::lock_guard lock(mutex);
        PageRecord* page = byTarget(targetId);
        if (!page)
            return;
        page->url = url;
        page->title = title;
    }
    changes.announce();
}

std::optional<ClosedPage> Pages::remove(const std::string& targetId)
{
    std::optional<ClosedPage> closed;
    {
        std::lock_guard lock(mutex);
        PageRecord* page = byTarget(targetId);
        if (!page)
            return std::nullopt;
        closed = ClosedPage {page->pageId, page->browserContextId, false};
        pageBySession.erase(page->sessionId);
        pageByTarget.erase(targetId);
        pages.erase(closed->pageId);
        if (incognitoContexts.contains(closed->browserContextId)) {
            bool contextUsed = false;
            for (const auto& [pageId, other] : pages)
                contextUsed = contextUsed || other.browserContextId == closed->browserContextId;
            if (!contextUsed) {
                closed->lastOfIncognitoContext = true;
                incognitoContexts.erase(closed->browserContextId);
            }
        }
    }
    changes.announce();
    return closed;
}

void Pages::setLoading(const std::string& pageId, bool loading)
{
    {
        std::lock_guard lock(mutex);
        auto page = pages.find(pageId);
        if (page == pages.end() || page->second.loading == loading)
            return;
        page->second.loading = loading;
    }
    changes.announce();
}

void Pages::setAddress(const std::string& pageId, const std::string& url)
{
    {
        std::lock_guard lock(mutex);
        auto page = pages.find(pageId);
        if (page == pages.end())
            return;
        page->second.url = url;
    }
    changes.announce();
}

void Pages::setHidden(const std::string& pageId, bool hidden)
{
    {
        std::lock_guard lock(mutex);
        auto page = pages.find(pageId);
        if (page == pages.end())
            return;
        page->second.hidden = hidden;
    }
    changes.announce();
}

void Pages::forgetWorlds(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    if (auto page = pages.find(pageId); page != pages.end())
        page->second.worlds.clear();
}

void Pages::setWorld(const std::string& pageId, const std::string& worldName, int contextId)
{
    std::lock_guard lock(mutex);
    if (auto page = pages.find(pageId); page != pages.end())
        page->second.worlds[worldName] = contextId;
}

void Pages::addIncognitoContext(const std::string& browserContextId)
{
    std::lock_guard lock(mutex);
    incognitoContexts.insert(browserContextId);
}

std::optional<PageRecord> Pages::find(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    return page == pages.end() ? std::nullopt : std::optional(page->second);
}

std::optional<PageRecord> Pages::findByTarget(const std::string& targetId)
{
    std::lock_guard lock(mutex);
    PageRecord* page = byTarget(targetId);
    return page ? std::optional(*page) : std::nullopt;
}

std::optional<PageRecord> Pages::findBySession(const std::string& sessionId)
{
    std::lock_guard lock(mutex);
    auto page = pageBySession.find(sessionId);
    return page == pageBySession.end() ? std::nullopt : std::optional(pages.at(page->second));
}

std::vector<PageRecord> Pages::all()
{
    std::lock_guard lock(mutex);
    std::vector<PageRecord> list;
    for (const auto& [pageId, page] : pages)
        list.push_back(page);
    return list;
}
