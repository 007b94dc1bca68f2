#include "app/tools/dialogs.h"

#include "app/cdp/page.h"
#include "app/tools/answers.h"

using platform::JSON;

JSON answerHandleDialog(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::optional<Dialog> dialog = browser.dialogs.openIn(page.pageId);
    if (!dialog)
        throw BrowserError("page " + page.pageId + " has no dialog open");
    bool accept = booleanArgument(arguments, "accept").value_or(true);
    cdp::handleJavaScriptDialog(transportOf(browser), sessionOf(browser, page.pageId), accept, stringArgument(arguments, "promptText"));
    browser.dialogs.closed(page.pageId);
    return {{"ok", true}, {"dialog", dialogJSON(*dialog)}, {"accepted", accept}};
}
