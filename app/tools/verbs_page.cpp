// The verbs that read or act on the page: get, js, realclick and notify.
#include "platform/log.h"
#include "app/model/input.h"
#include "app/model/evaluation.h"
#include "app/model/navigation.h"
#include "app/model/pagescripts.h"
#include "app/model/tabs.h"
#include "app/settings.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"
#include "platform/platform.h"

using platform::JSON;

namespace {

constexpr double scriptTimeoutSeconds = 60;
constexpr double hiddenPageLoadSeconds = 15;

// Closes the hidden page of a "get" however the request ends.
struct HiddenPage {
    Browser& browser;
    PageRecord page;
    ~HiddenPage()
    {
        try {
            closePage(browser, page.pageId, "about:blank");
        } catch (const std::exception& error) {
            logMessage(std::string("could not close a hidden page: ") + error.what());
        }
    }
};

std::string decodedText(const std::string& base64, const char* what)
{
    std::optional<std::string> text = platform::base64Decode(base64);
    if (!text || !platform::isValidUTF8(*text))
        throw ToolError(std::string("the ") + what + " is not Base64 of UTF-8 text");
    return *text;
}

} // namespace

std::string answerGet(AppContext& app, const std::string& argument)
{
    Browser& browser = app.browser;
    if (argument.empty() || argument == "current")
        return jsonAnswer(evaluateValue(browser, sessionOf(browser, focusedPage(browser).pageId), pageInfoScript(), cdp::after(scriptTimeoutSeconds)));

    std::string address = addressFromUserInput(argument);
    // A hidden page never shows among the tabs.
    HiddenPage hidden {browser, openPage(browser, {.windowId = windowOrFocused(browser, std::nullopt), .hidden = true, .addressFollows = true})};
    navigate(browser, hidden.page, address);
    if (waitForLoad(browser, hidden.page.pageId, cdp::after(hiddenPageLoadSeconds)).outcome != LoadOutcome::loaded)
        return errorAnswer("timeout waiting for page load");
    keepSparePageReady(browser);
    return jsonAnswer(evaluateValue(browser, sessionOf(browser, hidden.page.pageId), pageInfoScript(), cdp::after(scriptTimeoutSeconds)));
}

// How long a navigation the page asked for may take to start.
constexpr double navigationStartSeconds = 1;

std::string answerJS(AppContext& app, const std::string& argument)
{
    std::string program = decodedText(argument, "program");
    Browser& browser = app.browser;
    PageRecord page = pageThePersonTakes(browser);
    Evaluation evaluation = evaluateLikeConsole(browser, sessionOf(browser, page.pageId), program, cdp::after(scriptTimeoutSeconds));
    if (!evaluation.succeeded)
        return errorAnswer(evaluation.error);
    // A script that follows a link asks for the navigation before it ends,
    // but the browser starts it a moment later: the answer waits for that
    // start, so that a wait that comes next waits for the new page.
    browser.changes.waitUntil([&] {
        std::optional<PageRecord> now = browser.model.page(page.pageId);
        return !now || now->navigationsRequested == page.navigationsRequested || now->loadsStarted != page.loadsStarted
            || now->navigations != page.navigations || now->crashed;
    }, cdp::after(navigationStartSeconds));
    return jsonAnswer({{"ok", true}, {"result", evaluation.value}});
}

std::string answerRealClick(AppContext& app, const std::string& argument)
{
    std::string path = settingsPath(app.supportDirectory);
    if (!readSettings(path).realClickEnabled)
        return errorAnswer("real clicks are turned off; to allow them, set \"realClickEnabled\" to true in " + path);
    std::string selector = decodedText(argument, "selector");
    Browser& browser = app.browser;
    PageRecord page = pageThePersonTakes(browser);
    std::string session = sessionOf(browser, page.pageId);
    activatePage(browser, page.pageId, true);
    JSON box = evaluateValue(browser, session, elementCentreScript(selector), cdp::after(scriptTimeoutSeconds));
    if (box.is_null())
        return errorAnswer("no element matches selector: " + selector);
    if (box.value("width", 0.0) <= 0 || box.value("height", 0.0) <= 0)
        return errorAnswer("the element has no size on screen: " + selector);
    clickAt(browser, page, {box.value("x", 0.0), box.value("y", 0.0)});
    return okAnswer();
}

std::string answerNotify(AppContext& app, const std::string& argument)
{
    if (argument.empty())
        return errorAnswer("notify needs a message");
    Browser& browser = app.browser;
    PageRecord page = focusedPage(browser);
    logMessage("notice for the person at the window: " + argument);
    activatePage(browser, page.pageId, true);
    evaluateValue(browser, sessionOf(browser, page.pageId), noticeScript(argument), cdp::after(scriptTimeoutSeconds));
    return okAnswer();
}
