/*
 * Judges a snapshot of the model against the rules that span its parts and gathers the breaks in a
 * list, going on after each one instead of stopping at the first. The order of the passes matters:
 * the pass over the windows fills a map from page to window, which the later passes read to find
 * pages without a window and groups whose pages lie elsewhere. The contents are only read.
 */
#include "app/model/rules.h"

#include <algorithm>

namespace {

// Each page must be found under its own target and, once it has one, its session. Equal sizes then
// rule out entries left over from pages that are gone: with one page and two target entries the
// lookups pass, but 2 differs from 1.
bool indexesAgree(const ModelContents& contents)
{
    size_t sessions = 0;
    for (const PageRecord& page : contents.pages) {
        auto target = contents.pageByTarget.find(page.targetId);
        if (target == contents.pageByTarget.end() || target->second != page.pageId)
            return false;
        if (!page.sessionId.empty()) {
            auto session = contents.pageBySession.find(page.sessionId);
            if (session == contents.pageBySession.end() || session->second != page.pageId)
                return false;
            // Pages without a session have no entry to match, so the session index is measured
            // against this count and not against the number of pages.
            ++sessions;
        }
    }
    return contents.pageByTarget.size() == contents.pages.size() && contents.pageBySession.size() == sessions;
}

} // namespace

std::vector<RuleBreak> ruleBreaksIn(const ModelContents& contents)
{
    std::vector<RuleBreak> breaks;
    auto broken = [&](const char* rule, std::string detail) { breaks.push_back({rule, std::move(detail)}); };
    // The pointers lead into contents.pages, which stays unchanged while this runs.
    std::map<std::string, const PageRecord*> pages;
    for (const PageRecord& page : contents.pages)
        pages[page.pageId] = &page;

    if (!indexesAgree(contents))
        broken("the pages' indexes agree with the pages", "the pages' indexes by target and by session disagree with the pages");

    std::map<std::string, std::string> windowOfPage;
    for (const WindowRecord& window : contents.windows) {
        for (const std::string& pageId : window.pageIds) {
            if (!pages.contains(pageId))
                broken("a window holds open pages", window.windowId + " holds " + pageId + ", which is not open");
            // emplace keeps the first window, so the message can name both. A page listed twice in
            // one window is reported too, with that window named twice.
            if (auto [at, placed] = windowOfPage.emplace(pageId, window.windowId); !placed)
                broken("a page is in one window", pageId + " is in both " + at->second + " and " + window.windowId);
            auto page = pages.find(pageId);
            // A page that is not open was reported above; here it is skipped, as there is no
            // record to read.
            if (window.hidden && page != pages.end() && !page->second->hidden)
                broken("every page of a hidden window is hidden", pageId + " is shown, but its window " + window.windowId + " is hidden");
        }
        bool activeIsOwn = std::find(window.pageIds.begin(), window.pageIds.end(), window.activePageId) != window.pageIds.end();
        // An empty active page is left to the next check, so a window with neither pages nor an
        // active page breaks no rule.
        if (!window.activePageId.empty() && !activeIsOwn)
            broken("a window's active page is one of its pages", window.windowId + "'s active page " + window.activePageId + " is not one of its pages");
        if (window.activePageId.empty() && !window.pageIds.empty())
            broken("a window with pages has an active page", window.windowId + " has pages but no active page");
    }
    // Without any window, pages that are in none are accepted.
    if (!contents.windows.empty()) {
        for (const PageRecord& page : contents.pages) {
            if (!windowOfPage.contains(page.pageId))
                broken("every page is in a window", page.pageId + " is in no window");
        }
    }
    for (const PageRecord& page : contents.pages) {
        if (page.withdrawnWindow && !page.hidden)
            broken("a page whose window is off the screen is hidden", page.pageId + " is shown, but its window is off the screen");
    }
    if (const std::optional<std::string>& focused = contents.focusedWindowId) {
        bool open = std::any_of(contents.windows.begin(), contents.windows.end(), [&](const WindowRecord& window) { return window.windowId == *focused; });
        if (!open)
            broken("the focused window is open", "the focused window " + *focused + " is gone");
    }

    std::map<std::string, std::string> groupOfPage;
    for (const GroupRecord& group : contents.groups) {
        if (group.pageIds.empty())
            broken("a group has pages", group.groupId + " has no pages");
        for (const std::string& pageId : group.pageIds) {
            // A page in two windows counts as being in the first one listed, since the map kept
            // that one.
            auto window = windowOfPage.find(pageId);
            if (window == windowOfPage.end() || window->second != group.windowId)
                broken("a group's pages are in its window", group.groupId + " holds " + pageId + ", which is not in its window " + group.windowId);
            if (auto [at, joined] = groupOfPage.emplace(pageId, group.groupId); !joined)
                broken("a page is in one group", pageId + " is in both " + at->second + " and " + group.groupId);
        }
    }

    for (const std::string& pageId : contents.pagesWithDialogs) {
        if (!pages.contains(pageId))
            broken("a dialog belongs to an open page", "a dialog is open in " + pageId + ", which is not open");
    }
    return breaks;
}
