/*
 * Answers the tools that draw a page as an image or a PDF. Each finds the page named by pageId, or
 * the focused one, has the browser draw it before a deadline, and returns the data with its media
 * type. The two saving tools work to a longer, fixed deadline than the plain screenshot.
 */
#include "app/tools/capture.h"

#include "app/model/screenshots.h"
#include "app/tools/answers.h"

#include <algorithm>

using platform::JSON;

namespace {

// A whole long document takes the browser a while to draw.
constexpr double captureSeconds = 20;
// corvctl waits a minute for the saving tools, as a full resolution image or
// a long page's PDF takes longer.
constexpr double savingSeconds = 50;

} // namespace

JSON answerTakeScreenshot(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    ScreenshotRequest request;
    request.fullPage = booleanArgument(arguments, "fullPage").value_or(false);
    request.format = stringArgument(arguments, "format").value_or("png");
    // The shorter limit wins: with 25 seconds of load budget the capture gets 20, but a call that
    // has already waited 10 seconds has 15 left and gets 15.
    Screenshot screenshot = takeScreenshot(app.browser, page, request, cdp::after(std::min(captureSeconds, app.budgets.load)));
    JSON answer = {{"ok", true}, {"data", screenshot.data}, {"mimeType", screenshot.mimeType}, {"width", screenshot.width}, {"height", screenshot.height}};
    if (screenshot.scaled)
        answer["scaled"] = true;
    return answer;
}

JSON answerSaveScreenshot(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    ScreenshotRequest request;
    request.fullPage = booleanArgument(arguments, "fullPage").value_or(false);
    request.format = stringArgument(arguments, "format").value_or("png");
    // Lifts the agent limits for an image meant for saving, and the answer carries no "scaled"
    // member.
    request.withinAgentLimits = false;
    // This deadline does not shrink with the load budget.
    Screenshot screenshot = takeScreenshot(app.browser, page, request, cdp::after(savingSeconds));
    return {{"ok", true}, {"data", screenshot.data}, {"mimeType", screenshot.mimeType}, {"width", screenshot.width}, {"height", screenshot.height}};
}

JSON answerSavePdf(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    std::string data = printPDF(app.browser, page, cdp::after(savingSeconds));
    // Empty data fails the call, so an "ok" answer always carries a PDF's data.
    if (data.empty())
        throw ToolError("the browser gave no PDF of page " + page.pageId);
    return {{"ok", true}, {"data", data}, {"mimeType", "application/pdf"}};
}
