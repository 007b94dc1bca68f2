// Windows: the app's windows ("window-1", …, never reused while the app
// runs), the order of the pages in each, the active (selected) page of each,
// and which window has the focus. The browser's protocol knows no tab strip,
// so this order is the app's own; pages themselves are in pages.h.
#pragma once


#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct WindowRecord {
    std::string windowId;
    std::vector<std::string> pageIds; // in tab order
    std::string activePageId;         // empty when no page of it is selected
    bool hidden = false;
    bool operator==(const WindowRecord&) const = default;
};

// Where a page is.
struct Placement {
    std::string windowId;
    size_t index = 0;
    bool active = false;
    bool operator==(const Placement&) const = default;
};

class Windows {
public:
    // A new, empty window; the first one made gets the focus.
    std::string create(bool hidden);

    // Puts the page at the end of the window, taking it out of any other.
    void place(const std::string& pageId, const std::string& windowId);
    // Takes the page out of its window. When it was the window's active page,
    // its nearest shown neighbour becomes active, the right one first (any
    // neighbour in a hidden window, whose pages are all hidden), or the
    // nearest hidden one when none is shown: a window with pages always has
    // an active page. A window left empty stays, for the caller to decide on.
    void removePage(const std::string& pageId, const std::set<std::string>& hiddenPageIds);
    // Moves the page to the index in its window (past the end: last); its new index.
    std::optional<size_t> movePage(const std::string& pageId, size_t index);
    // Makes the page its window's active page.
    void activatePage(const std::string& pageId);
    // Focuses the window, which is hidden no more.
    void focus(const std::string& windowId);
    // The window is hidden no more; the focus stays where it was.
    void show(const std::string& windowId);
    void remove(const std::string& windowId);

    std::optional<std::string> focusedWindowId();
    // The active page of the focused window.
    std::optional<std::string> focusedPageId();
    std::optional<Placement> placement(const std::string& pageId);
    std::optional<WindowRecord> find(const std::string& windowId);
    // In the order they were made.
    std::vector<WindowRecord> all();

private:
    WindowRecord* windowOf(const std::string& pageId);
    WindowRecord* byId(const std::string& windowId);  

    std::vector<WindowRecord> windows;
    std::vector<std::string> focusOrder; // most recently focused last
    unsigned long lastNumber = 0;
};
