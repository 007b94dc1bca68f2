/*
 * Settles the dialog open in a page and answers with what that dialog was and how it was settled.
 */
#include "app/tools/dialogs.h"

#include "app/model/input.h"
#include "app/tools/answers.h"

using platform::JSON;

JSON answerHandleDialog(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    // Read before settling, as the answer still describes the dialog afterwards.
    std::optional<Dialog> dialog = browser.model.dialogIn(page.pageId);
    if (!dialog)
        throw ToolError("page " + page.pageId + " has no dialog open");
    // Without "accept" the dialog is accepted.
    bool accept = booleanArgument(arguments, "accept").value_or(true);
    settleDialog(browser, page.pageId, accept, stringArgument(arguments, "promptText"));
    return {{"ok", true}, {"dialog", dialogJSON(*dialog)}, {"accepted", accept}};
}
