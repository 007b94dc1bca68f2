#include "app/tools/registry.h"

#include "app/tools/capture.h"
#include "app/tools/reading.h"

namespace {

constexpr ToolRow rows[] = {
    {"take_snapshot", answerTakeSnapshot, PageUse::inPage},
    {"take_enhanced_snapshot", answerTakeEnhancedSnapshot, PageUse::inPage},
    {"get_page_content", answerGetPageContent, PageUse::inPage},
    {"get_page_links", answerGetPageLinks, PageUse::inPage},
    {"get_dom", answerGetDOM, PageUse::inPage},
    {"search_dom", answerSearchDOM, PageUse::inPage},
    {"take_screenshot", answerTakeScreenshot, PageUse::inPage},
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
