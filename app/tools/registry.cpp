/*
 * Ties each tool name to its handler and to whether it acts in a page. Both functions give access
 * to the same constant table, so the span and the pointers stay valid for as long as the program
 * runs.
 */
#include "app/tools/registry.h"

#include "app/tools/dialogs.h"
#include "app/tools/evaluate.h"
#include "app/tools/pages.h"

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
};

} // namespace

std::span<const ToolRow> toolRows()
{
    return rows;
}

const ToolRow* findToolRow(std::string_view name)
{
    for (const ToolRow& row : rows) {
        // The match is exact, including case; were a name listed twice, the first row would win.
        if (row.name == name)
            return &row;
    }
    return nullptr;
}
