// The requests that read or act on the page: get, js, realclick and notify.
#include "app/answers.h"
#include "app/applog.h"
#include "app/evaluate.h"
#include "app/navigation.h"
#include "app/pagescripts.h"
#include "app/requesthandlers.h"
#include "app/settings.h"
#include "platform/platform.h"

#include <chrono>

using platform::JSON;

namespace {

// The limit for one script, apart from the time a hidden page gets to load.
constexpr double scriptTimeoutSeconds = 60;
constexpr double hiddenPageLoadSeconds = 15;

// Closes the hidden page of a "get" however the request ends.
struct HiddenPage {
    // Held by reference, so the browser must outlive this guard.
    Browser& browser;
    std::string target;
    ~HiddenPage()
    {
        // An exception leaving a destructor would end the program, so a page that cannot be closed
        // is let go.
        try {
            browser.devtools->post("Target.closeTarget", {{"targetId", target}});
        } catch (const DevToolsError&) {
        }
    }
};

// Bad Base64 and bad UTF-8 give the same error. The second argument names the part of the request
// at fault, as in "the selector is not Base64 of UTF-8 text".
std::string decodedText(const std::string& base64, const char* what)
{
    std::optional<std::string> text = platform::base64Decode(base64);
    if (!text || !platform::isValidUTF8(*text))
        throw DevToolsError(std::string("the ") + what + " is not Base64 of UTF-8 text");
    return *text;
}

} // namespace

std::string answerGet(AppContext& app, const std::string& argument)
{
    Browser& browser = app.browser;
    // This branch reads the active tab as it stands, without loading anything or waiting for a
    // load.
    if (argument.empty() || argument == "current")
        return jsonAnswer(evaluateValue(browser, sessionFor(browser, activeTab(browser)), pageInfoScript(), scriptTimeoutSeconds));

    std::string address = addressFromUserInput(argument);
    // A hidden page never shows in the tab strip nor among the tabs.
    JSON created = browser.devtools->call("Target.createTarget", {{"url", "about:blank"}, {"hidden", true}, {"background", true}});
    // Made right after the page is created, so the later steps can throw or return early and the
    // page is still closed.
    HiddenPage page {browser, created.value("targetId", "")};
    std::string session = sessionFor(browser, page.target);
    navigate(browser, session, address);
    // The clock starts after navigate has returned, so the up to 10 seconds spent there come on
    // top of these 15.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(hiddenPageLoadSeconds));
    if (!waitForLoad(browser, page.target, deadline))
        return errorAnswer("timeout waiting for page load");
    // The answer is built before the guard closes the page, so the script still has a document to
    // run in.
    return jsonAnswer(evaluateValue(browser, session, pageInfoScript(), scriptTimeoutSeconds));
}

std::string answerJS(AppContext& app, const std::string& argument)
{
    std::string program = decodedText(argument, "program");
    Evaluation evaluation = evaluateLikeConsole(app.browser, sessionFor(app.browser, activeTab(app.browser)), program, scriptTimeoutSeconds);
    // An error in the program itself becomes an error answer; undecodable text leaves this
    // function as an exception instead.
    if (!evaluation.succeeded)
        return errorAnswer(evaluation.error);
    return jsonAnswer({{"ok", true}, {"result", evaluation.value}});
}

std::string answerRealClick(AppContext& app, const std::string& argument)
{
    std::string path = settingsPath(app.supportDirectory);
    // Checked before the selector is decoded or the window raised, so a refused request changes
    // nothing on screen.
    if (!readSettings(path).realClickEnabled)
        return errorAnswer("real clicks are turned off; to allow them, set \"realClickEnabled\" to true in " + path);
    std::string selector = decodedText(argument, "selector");
    Browser& browser = app.browser;
    // Chosen once: raising, measuring and clicking then concern the same page, even if the person
    // changes tabs meanwhile.
    std::string target = activeTab(browser);
    std::string session = sessionFor(browser, target);
    bringWindowForward(browser, target);
    JSON box = evaluateValue(browser, session, elementCentreScript(selector), scriptTimeoutSeconds);
    // Null means no match, which is told apart from a match without area: a box 80 wide and 0 high
    // is refused by the next check.
    if (box.is_null())
        return errorAnswer("no element matches selector: " + selector);
    if (box.value("width", 0.0) <= 0 || box.value("height", 0.0) <= 0)
        return errorAnswer("the element has no size on screen: " + selector);
    double x = box.value("x", 0.0);
    double y = box.value("y", 0.0);
    // Move, press and release go out one after the other, each call waiting for its answer, so the
    // page sees them in the order of a hand-made click. The "buttons" value lists what is held
    // down: 1 for the left button during the press, 0 once it is released.
    browser.devtools->call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}}, session);
    browser.devtools->call("Input.dispatchMouseEvent", {{"type", "mousePressed"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}}, session);
    browser.devtools->call("Input.dispatchMouseEvent", {{"type", "mouseReleased"}, {"x", x}, {"y", y}, {"button", "left"}, {"buttons", 0}, {"clickCount", 1}}, session);
    return okAnswer();
}

std::string answerNotify(AppContext& app, const std::string& argument)
{
    if (argument.empty())
        return errorAnswer("notify needs a message");
    Browser& browser = app.browser;
    std::string target = activeTab(browser);
    // Logged first, so the message is on record even if the page cannot show it.
    logMessage("notice for the person at the window: " + argument);
    bringWindowForward(browser, target);
    evaluateValue(browser, sessionFor(browser, target), noticeScript(argument), scriptTimeoutSeconds);
    return okAnswer();
}
