/*
 * Binds each tool name to the function that carries it out, in one constant table that can be
 * listed whole or searched by name. Callers get views of the table itself, so what they hold stays
 * valid while the program runs.
 */
#include "app/store/storetools.h"

#include "app/store/bookmarks.h"
#include "app/store/history.h"

namespace {

const StoreTool tools[] = {
    { "get_bookmarks", getBookmarks },
    { "create_bookmark", createBookmark },
    { "remove_bookmark", removeBookmark },
    { "update_bookmark", updateBookmark },
    { "move_bookmark", moveBookmark },
    { "search_bookmarks", searchBookmarks },
    { "search_history", [](Store& store, const platform::JSON& arguments) { return searchHistory(store, arguments); } },
    { "get_recent_history", getRecentHistory },
    { "delete_history_url", deleteHistoryURL },
    { "delete_history_range", [](Store& store, const platform::JSON& arguments) { return deleteHistoryRange(store, arguments); } },
};

} // namespace

std::span<const StoreTool> storeTools()
{
    return tools;
}

const StoreTool* findStoreTool(std::string_view name)
{
    for (const StoreTool& tool : tools) {
        if (tool.name == name)
            return &tool;
    }
    return nullptr;
}
