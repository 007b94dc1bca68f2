// The agent tools that the app carries out: one row per tool, in catalog
// order. An "agent" request (agent.h) finds the tool in the catalog, checks
// its arguments against the catalog's input schema, and then calls the row's
// handler. A tool of the catalog without a row answers "unsupported tool".
//
// Adding a tool:
//  1. Its name and input schema come from the catalog (catalog/canonicaltools_*.cpp).
//     The arguments are checked against that schema before the handler runs,
//     so a handler may take each required member as present and each member
//     as of its declared type (read them with the helpers of answers.h).
//  2. Write the handler in the file of its area (pages.cpp, evaluate.cpp,
//     dialogs.cpp, …; a new area gets a new file and header):
//         platform::JSON answerTool(AppContext& app, const platform::JSON& arguments);
//     It returns the answer, {"ok":true, …}; throwing ToolError(text) answers
//     {"error": text}, so say what went wrong and what to do next. Work through
//     the model (app/model/: pages, windows, dialogs, navigation, evaluation,
//     input); the tools never call the browser themselves. Budgets come from
//     app.budgets, and every answer must be back well inside corvctl's 30
//     seconds.
//  3. Declare it in the area's header and add its row below, in catalog
//     order: the name, the handler, and whether it acts in a page (inPage).
//     While the page that a call names (pageId, else the focused page) has a
//     dialog open, a call that acts in it answers that dialog instead of
//     running; a call that opens a dialog is answered with the dialog (a
//     handler may add its result so far, see navigate_page).
//  4. Test it: its main path and chief errors in the end-to-end table of
//     tests/mcp/sdkclient/app_test.mjs, and logic worth it against the fake
//     browser in tests/app/ (tools_test.cpp).
#pragma once

#include "app/tools/context.h"

#include <span>
#include <string_view>

using ToolHandler = platform::JSON (*)(AppContext& app, const platform::JSON& arguments);

enum class PageUse {
    none,   // reads only the model, or settles the dialog itself
    inPage, // acts in the page's document, which an open dialog holds up
};

struct ToolRow {
    std::string_view name;
    ToolHandler handler;
    PageUse pageUse;
};

std::span<const ToolRow> toolRows();

// The row of that name, or nullptr.
const ToolRow* findToolRow(std::string_view name);
