#include "app/tools/dialogs.h"

#include "app/cdp/page.h"
#include "app/tools/answers.h"

using platform::JSON;

JSON answerHandleDialog(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::optional<Dialog> dialog = browser.model.dialogIn(page.pageId);
    if (!dialog)
        throw ToolError("page " + page.pageId + " has no dialog open");
    bool accept = booleanArgument(arguments, "accept").value_or(true);
    std::string session = sessionOf(browser, page.pageId);
    try {
        cdp::handleJavaScriptDialog(transportOf(browser), session, accept, stringArgument(arguments, "promptText"));
    } catch (const cdp::Error& error) {
        // The browser has no such dialog (it went away meanwhile): the page
        // must not go on answering a dialog that is not there.
        if (error.failure != cdp::Failure::refused)
            throw;
        browser.model.dialogClosed(page.pageId);
        transportOf(browser).dialogClosed(session);
        throw ToolError("the dialog of page " + page.pageId + " had already closed: " + error.what());
    }
    browser.model.dialogClosed(page.pageId);
    transportOf(browser).dialogClosed(session);
    return {{"ok", true}, {"dialog", dialogJSON(*dialog)}, {"accepted", accept}};
}
