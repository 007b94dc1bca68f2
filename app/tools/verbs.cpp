// What every terminal command shares: the browser made ready, the focused
// page's dialogs out of the way, and the page taken back from agents.
#include "app/model/confinement.h"
#include "app/model/input.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"

std::string answerPersonsCommand(AppContext& app, VerbAnswer answer, const std::string& argument)
{
    Browser& browser = app.browser;
    if (!waitUntilReady(browser, app.budgets.ready)) {
        std::string failure = startFailureOf(browser);
        if (!failure.empty())
            return errorAnswer("the browser could not start: " + failure);
        return errorAnswer("Corvane window not ready");
    }
    std::optional<std::string> pageId = browser.model.focusedPageId();
    if (!pageId)
        return answer(app, argument);
    Model::AutoAccept accepting = browser.model.autoAcceptingDialogs(*pageId);
    if (uint64_t opening = browser.model.dialogOpening(*pageId)) {
        try {
            settleDialog(browser, *pageId, true, std::nullopt);
        } catch (const std::exception&) {
            // It may have closed just now, or the browser did not answer:
            // the command goes on without it, and so do calls in the page.
            // A dialog that opened since stays.
            browser.model.dialogClosedIfStill(*pageId, opening);
        }
    }
    return answer(app, argument);
}

PageRecord pageThePersonTakes(Browser& browser)
{
    PageRecord page = focusedPage(browser);
    confinePage(browser, page.pageId, std::nullopt);
    return page;
}
