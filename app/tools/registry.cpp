#include "app/tools/registry.h"

#include "app/tools/bookmarks.h"
#include "app/tools/dialogs.h"
#include "app/tools/evaluate.h"
#include "app/tools/groups.h"
#include "app/tools/history.h"
#include "app/tools/pages.h"
#include "app/tools/windows.h"

namespace {

constexpr ToolRow rows[] = {
    {"get_active_page", answerGetActivePage, PageUse::none},
    {"list_pages", answerListPages, PageUse::none},
    {"navigate_page", answerNavigatePage, PageUse::inPage},
    {"new_page", answerNewPage, PageUse::none},
    {"new_hidden_page", answerNewHiddenPage, PageUse::none},
    {"show_page", answerShowPage, PageUse::none},
    {"move_page", answerMovePage, PageUse::none},
    {"close_page", answerClosePage, PageUse::none},
    {"evaluate_script", answerEvaluateScript, PageUse::inPage},
    {"handle_dialog", answerHandleDialog, PageUse::none},
    {"list_windows", answerListWindows, PageUse::none},
    {"create_window", answerCreateWindow, PageUse::none},
    {"create_hidden_window", answerCreateHiddenWindow, PageUse::none},
    {"close_window", answerCloseWindow, PageUse::none},
    {"activate_window", answerActivateWindow, PageUse::none},
    {"list_tab_groups", answerListTabGroups, PageUse::none},
    {"group_tabs", answerGroupTabs, PageUse::none},
    {"update_tab_group", answerUpdateTabGroup, PageUse::none},
    {"ungroup_tabs", answerUngroupTabs, PageUse::none},
    {"close_tab_group", answerCloseTabGroup, PageUse::none},
    {"get_bookmarks", answerGetBookmarks, PageUse::none},
    {"create_bookmark", answerCreateBookmark, PageUse::none},
    {"remove_bookmark", answerRemoveBookmark, PageUse::none},
    {"update_bookmark", answerUpdateBookmark, PageUse::none},
    {"move_bookmark", answerMoveBookmark, PageUse::none},
    {"search_bookmarks", answerSearchBookmarks, PageUse::none},
    {"search_history", answerSearchHistory, PageUse::none},
    {"get_recent_history", answerGetRecentHistory, PageUse::none},
    {"delete_history_url", answerDeleteHistoryURL, PageUse::none},
    {"delete_history_range", answerDeleteHistoryRange, PageUse::none},
};

} // namespace

std::span<const ToolRow> toolRows()
{
    return rows;
}

const ToolRow* findToolRow(std::string_view name)
{
    for (const ToolRow& row : rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}
