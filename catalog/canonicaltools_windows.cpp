// The canonical tools for browser windows, tab groups, bookmarks and history
// (catalog positions 34 to 53, offered to MCP clients), then the waits and
// WebKit signal reads that only the built-in agent and the scheduler get
// (54 to 56). Every one lives in the browser.
#include "catalog/canonicaltools.h"

using namespace canonicalrows;
using enum AgentToolRisk;
using enum AgentToolRoute;
using enum AgentToolVisibility;
using enum AgentCapability;

// Builds the rows for positions 34 to 56 in one table, with the same columns as the other
// canonical tools: name, description, risk, route, visibility, capabilities, argument schemas,
// required arguments. Visibility varies by row. AgentToolCatalog::descriptors keeps a row only if
// its visibility set contains the surface asked for, so a row marked { browserOSMCP } is not
// listed for the built-in agent or the scheduler. The window rows and the destructive rows, such
// as close_tab_group and delete_history_range, are marked that way. Changing a row to allThree
// therefore widens who is offered the tool.
std::vector<AgentToolDescriptor> canonicalWindowTools()
{
    // Both waits require a timeout between 0.1 and 60.0 seconds, so 5 fits and 90 does not. In
    // wait_for, value, state and downloadId stay optional because which of them matters depends on
    // condition: state goes with elementState, for instance. afterSequence is exclusive: passing
    // 12 asks for events from 13 on, so a caller can hand back the last number it saw without
    // getting that event again. The signal kinds are written twice, as prose in
    // observe_webkit_signals and as a choice list in wait_for_webkit_signal, and a new kind has to
    // be added to both.
    return canonicalDescriptors({
        // 34
        { "list_windows", "List browser windows and their stable IDs.",
            observe, browserNative, { browserOSMCP }, { pageRead },
            {},
            {} },
        // 35
        { "create_window", "Create and activate a browser window.",
            navigate, browserNative, { browserOSMCP }, { windowManagement },
            { { "url", string("Optional URL for its focused page.") } },
            {} },
        // 36
        { "create_hidden_window", "Create a browser window for background automation.",
            navigate, browserNative, { browserOSMCP }, { windowManagement },
            { { "url", string("Optional URL for its focused page.") } },
            {} },
        // 37
        { "close_window", "Close a browser window.",
            navigate, browserNative, { browserOSMCP }, { windowManagement },
            { { "windowId", windowIdSchema() } },
            { "windowId" } },
        // 38
        { "activate_window", "Bring a browser window to the front.",
            navigate, browserNative, { browserOSMCP }, { windowManagement },
            { { "windowId", windowIdSchema() } },
            { "windowId" } },
        // 39
        { "list_tab_groups", "List tab groups and their member pages.",
            observe, browserNative, allThree, { tabGroups },
            { { "windowId", windowIdSchema() } },
            {} },
        // 40
        { "group_tabs", "Create or reuse a group and place pages in it.",
            mutateLocal, browserNative, allThree, { tabGroups },
            { { "windowId", windowIdSchema() },
              { "groupId", string("Existing group ID, if any.") },
              { "pageIds", stringArray("Pages to group.") },
              { "title", string("Group title.") },
              { "color", string("Hex color such as #007AFF.") } },
            { "pageIds" } },
        // 41
        { "update_tab_group", "Update a tab group's title or color.",
            mutateLocal, browserNative, { browserOSMCP }, { tabGroups },
            { { "windowId", windowIdSchema() },
              { "groupId", string("Group ID.") },
              { "title", string("New title.") },
              { "color", string("New hex color.") } },
            { "groupId" } },
        // 42
        { "ungroup_tabs", "Remove pages from their groups.",
            mutateLocal, browserNative, allThree, { tabGroups },
            { { "windowId", windowIdSchema() },
              { "pageIds", stringArray("Pages to ungroup.") } },
            { "pageIds" } },
        // 43
        { "close_tab_group", "Close every page in a group and remove the group.",
            destructive, browserNative, { browserOSMCP }, { tabGroups },
            { { "windowId", windowIdSchema() },
              { "groupId", string("Group ID.") } },
            { "groupId" } },
        // 44
        { "get_bookmarks", "List bookmarks and bookmark folders.",
            observe, browserNative, allThree, { bookmarkRead },
            {},
            {} },
        // 45
        { "create_bookmark", "Create a bookmark, or omit URL to create a folder.",
            mutateLocal, browserNative, allThree, { bookmarkWrite },
            { { "title", string("Bookmark or folder title.") },
              { "url", string("Bookmark URL.") },
              { "folder", string("Folder/category title.") } },
            { "title" } },
        // 46
        { "remove_bookmark", "Remove a bookmark or folder.",
            destructive, browserNative, { browserOSMCP }, { bookmarkWrite },
            { { "id", string("Bookmark or folder ID.") } },
            { "id" } },
        // 47
        { "update_bookmark", "Update a bookmark title, URL, or folder.",
            mutateLocal, browserNative, { browserOSMCP }, { bookmarkWrite },
            { { "id", string("Bookmark ID.") },
              { "title", string("New title.") },
              { "url", string("New URL.") },
              { "folder", string("New folder/category.") } },
            { "id" } },
        // 48
        { "move_bookmark", "Move a bookmark to a folder/category.",
            mutateLocal, browserNative, { browserOSMCP }, { bookmarkWrite },
            { { "id", string("Bookmark ID.") },
              { "folder", string("Destination folder/category.") } },
            { "id" } },
        // 49
        { "search_bookmarks", "Search bookmarks by title, URL, host, or folder.",
            observe, browserNative, allThree, { bookmarkRead },
            { { "query", string("Search query.") } },
            { "query" } },
        // 50
        { "search_history", "Fuzzy-search local browsing history.",
            observe, browserNative, allThree, { historyRead },
            { { "query", string("Search query.") },
              { "limit", integer("Maximum results.", 1) } },
            { "query" } },
        // 51
        { "get_recent_history", "Get recent unique history entries.",
            observe, browserNative, allThree, { historyRead },
            { { "limit", integer("Maximum results.", 1) } },
            {} },
        // 52
        { "delete_history_url", "Delete all history visits for a URL.",
            destructive, browserNative, { browserOSMCP }, { historyWrite },
            { { "url", string("URL to remove.") } },
            { "url" } },
        // 53
        { "delete_history_range", "Delete history within an inclusive ISO-8601 date range.",
            destructive, browserNative, { browserOSMCP }, { historyWrite },
            { { "start", string("Optional ISO-8601 start.") },
              { "end", string("Optional ISO-8601 end.") } },
            {} },
        // 54
        { "wait_for", "Wait for an observable WebKit page condition without changing focus.",
            observe, observableWait, { builtInAgent, scheduler }, { pageRead },
            { { "pageId", pageIdSchema() },
              { "condition", string("Observable condition.", { "load", "url", "selector", "text", "elementState", "dialog", "downloadStarted", "downloadCompleted", "pageClosed" }) },
              { "value", string("Expected URL, selector, text, dialog kind, or semantic element reference.") },
              { "state", string("Element state for elementState waits.", { "visible", "enabled", "disabled", "checked", "selected", "expanded", "editable", "focused" }) },
              { "isPresent", boolean("Whether the requested element state must be present.") },
              { "downloadId", string("Optional download identifier.") },
              { "timeout", number("Required maximum timeout in seconds.", 0.1, 60.0) } },
            { "condition", "timeout" } },
        // 55
        { "observe_webkit_signals", "Read a bounded, privacy-filtered snapshot of WebKit-native events for this run and page.",
            observe, observableWait, { builtInAgent, scheduler }, { pageRead },
            { { "pageId", pageIdSchema() },
              { "kinds", stringArray("Optional signal kinds: console, navigation, resourceFailure, download, dialog, or pageLifecycle.") },
              { "afterSequence", integer("Return only events after this sequence number.", 0) },
              { "limit", integer("Maximum events to return.", 1) },
              { "unsupportedDetail", string("Ask whether a Chromium-style detail is available instead of returning events.", { "networkRequestIdentifier", "completeSubresourceRequestLog", "requestTimingWaterfall", "cacheInternals", "responseBody", "rawResponseHeaders", "remoteIPAddress", "serviceWorkerInternals" }) } },
            {} },
        // 56
        { "wait_for_webkit_signal", "Wait for one bounded WebKit-native event after a sequence boundary.",
            observe, observableWait, { builtInAgent, scheduler }, { pageRead },
            { { "pageId", pageIdSchema() },
              { "kind", string("Signal kind.", { "console", "navigation", "resourceFailure", "download", "dialog", "pageLifecycle" }) },
              { "phase", string("Optional navigation, download, or page-lifecycle phase.") },
              { "level", string("Optional console level.", { "debug", "log", "info", "warning", "error" }) },
              { "downloadId", string("Optional download identifier.") },
              { "afterSequence", integer("Ignore events at or before this sequence number.", 0) },
              { "timeout", number("Required maximum timeout in seconds.", 0.1, 60.0) } },
            { "kind", "timeout" } },
    }, AgentToolOrigin::browser);
}
