// Page: what an agent is told about a page, made from the page's record and
// its place in a window. Agents and tests rely on these member names.
#pragma once

#include "platform/json.h"

#include <cstddef>
#include <optional>
#include <string>

struct Page {
    std::string pageId;
    std::string windowId;
    std::string tabId; // the browser's own identifier of the tab
    size_t index = 0;  // zero-based position in its window
    std::string url;
    std::string title;
    bool active = false; // the selected page of its window
    bool hidden = false;
    bool incognito = false;
    bool loading = false;
    bool crashed = false;
    std::optional<std::string> groupId;
    bool operator==(const Page&) const = default;
};


