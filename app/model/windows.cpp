/*
 * Keeps the app's model of windows in plain vectors: which pages each holds and in what order,
 * which page is active, and which window has the focus. Calls find their window by page or by
 * window ID, change it in place, and do nothing when the ID is unknown. The focus is the last
 * entry of a separate list of window IDs, so taking that window away hands the focus to the one
 * focused before it. Queries return copies, which later changes leave alone.
 */
#include "app/model/windows.h"

#include <algorithm>

// The pointer leads into the windows vector, so it must not be kept across create or remove, which
// may move the records.
WindowRecord* Windows::windowOf(const std::string& pageId)
{
    for (WindowRecord& window : windows) {
        if (std::find(window.pageIds.begin(), window.pageIds.end(), pageId) != window.pageIds.end())
            return &window;
    }
    return nullptr;
}

WindowRecord* Windows::byId(const std::string& windowId)
{
    for (WindowRecord& window : windows) {
        if (window.windowId == windowId)
            return &window;
    }
    return nullptr;
}

std::string Windows::create(bool hidden)
{
    std::string windowId;
    windowId = "window-" + std::to_string(++lastNumber);
    windows.push_back({windowId, {}, {}, hidden});
    // A hidden window takes no focus, so the first visible one gets it even when hidden ones were
    // made earlier. Later windows join the focus order through focus().
    if (focusOrder.empty() && !hidden)
        focusOrder.push_back(windowId);
    return windowId;
}

void Windows::place(const std::string& pageId, const std::string& windowId)
{
    WindowRecord* target = byId(windowId);
    if (!target)
        return;
    if (WindowRecord* current = windowOf(pageId)) {
        if (current == target)
            return;
        std::erase(current->pageIds, pageId);
        if (current->activePageId == pageId)
            current->activePageId.clear();
    }
    target->pageIds.push_back(pageId);
}

void Windows::removePage(const std::string& pageId, const std::set<std::string>& hiddenPageIds)
{
    WindowRecord* window = windowOf(pageId);
    if (!window)
        return;
    auto position = std::find(window->pageIds.begin(), window->pageIds.end(), pageId);
    size_t index = static_cast<size_t>(position - window->pageIds.begin());
    // After the erase the same index names the right neighbour. With pages a, b, c and b active,
    // index 1 now holds c. If c is hidden the search goes left to a, and if a is hidden too the
    // second pass takes c.
    window->pageIds.erase(position);
    if (window->activePageId != pageId)
        return;
    window->activePageId.clear();
    // In a hidden window every page is hidden, and any of them will do.
    auto shown = [&](size_t at) { return window->hidden || !hiddenPageIds.contains(window->pageIds[at]); };
    for (bool shownOnly : {true, false}) {
        for (size_t at = index; at < window->pageIds.size() && window->activePageId.empty(); ++at) {
            if (!shownOnly || shown(at))
                window->activePageId = window->pageIds[at];
        }
        // Counts one above the page it looks at, because an unsigned index cannot go below zero.
        for (size_t at = index; at > 0 && window->activePageId.empty(); --at) {
            if (!shownOnly || shown(at - 1))
                window->activePageId = window->pageIds[at - 1];
        }
    }
}

std::optional<size_t> Windows::movePage(const std::string& pageId, size_t index)
{
    size_t placed = 0;
    WindowRecord* window = windowOf(pageId);
    if (!window)
        return std::nullopt;
    // The index counts places with the page already taken out: moving a to 1 in a, b, c gives b,
    // a, c, and an index of 9 is cut to 2, the end.
    std::erase(window->pageIds, pageId);
    placed = std::min(index, window->pageIds.size());
    window->pageIds.insert(window->pageIds.begin() + static_cast<std::ptrdiff_t>(placed), pageId);
    return placed;
}

void Windows::activatePage(const std::string& pageId)
{
    WindowRecord* window = windowOf(pageId);
    if (!window || window->activePageId == pageId)
        return;
    window->activePageId = pageId;
}

void Windows::focus(const std::string& windowId)
{
    WindowRecord* window = byId(windowId);
    if (!window)
        return;
    window->hidden = false;
    // Removing the old entry first keeps one entry per window, so remove leaves no stale focus
    // behind.
    std::erase(focusOrder, windowId);
    focusOrder.push_back(windowId);
}

void Windows::show(const std::string& windowId)
{
    if (WindowRecord* window = byId(windowId))
        window->hidden = false;
}

void Windows::remove(const std::string& windowId)
{
    std::erase_if(windows, [&](const WindowRecord& window) { return window.windowId == windowId; });
    std::erase(focusOrder, windowId);
}

std::optional<std::string> Windows::focusedWindowId()
{
    if (focusOrder.empty())
        return std::nullopt;
    return focusOrder.back();
}

std::optional<std::string> Windows::focusedPageId()
{
    if (focusOrder.empty())
        return std::nullopt;
    WindowRecord* window = byId(focusOrder.back());
    if (!window || window->activePageId.empty())
        return std::nullopt;
    return window->activePageId;
}

std::optional<Placement> Windows::placement(const std::string& pageId)
{
    WindowRecord* window = windowOf(pageId);
    if (!window)
        return std::nullopt;
    // The search cannot fail here, since windowOf found the page in this very list.
    size_t index = static_cast<size_t>(std::find(window->pageIds.begin(), window->pageIds.end(), pageId) - window->pageIds.begin());
    return Placement {window->windowId, index, window->activePageId == pageId};
}

std::optional<WindowRecord> Windows::find(const std::string& windowId)
{
    WindowRecord* window = byId(windowId);
    return window ? std::optional(*window) : std::nullopt;
}

std::vector<WindowRecord> Windows::all()
{
    return windows;
}
