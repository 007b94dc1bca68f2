#include "app/tools/registry.h"

#include "app/tools/bookmarks.h"
#include "app/tools/capture.h"
#include "app/tools/dialogs.h"
#include "app/tools/evaluate.h"
#include "app/tools/files.h"
#include "app/tools/forms.h"
#include "app/tools/groups.h"
#include "app/tools/history.h"
#include "app/tools/input.h"
#include "app/tools/pages.h"
#include "app/tools/reading.h"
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
    {"take_snapshot", answerTakeSnapshot, PageUse::inPage},
    {"take_enhanced_snapshot", answerTakeEnhancedSnapshot, PageUse::inPage},
    {"get_page_content", answerGetPageContent, PageUse::inPage},
    {"get_page_links", answerGetPageLinks, PageUse::inPage},
    {"get_dom", answerGetDOM, PageUse::inPage},
    {"search_dom", answerSearchDOM, PageUse::inPage},
    {"take_screenshot", answerTakeScreenshot, PageUse::inPage},
    {"evaluate_script", answerEvaluateScript, PageUse::inPage},
    {"click", answerClick, PageUse::inPage},
    {"click_at", answerClickAt, PageUse::inPage},
    {"hover", answerHover, PageUse::inPage},
    {"focus", answerFocus, PageUse::inPage},
    {"fill", answerFill, PageUse::inPage},
    {"clear", answerClear, PageUse::inPage},
    {"check", answerCheck, PageUse::inPage},
    {"uncheck", answerUncheck, PageUse::inPage},
    {"select_option", answerSelectOption, PageUse::inPage},
    {"press_key", answerPressKey, PageUse::inPage},
    {"drag", answerDrag, PageUse::inPage},
    {"scroll", answerScroll, PageUse::inPage},
    {"upload_file", answerUploadFile, PageUse::inPage},
    {"handle_dialog", answerHandleDialog, PageUse::none},
    {"save_pdf", answerSavePdf, PageUse::inPage},
    {"save_screenshot", answerSaveScreenshot, PageUse::inPage},
    {"download_file", answerDownloadFile, PageUse::inPage},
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
