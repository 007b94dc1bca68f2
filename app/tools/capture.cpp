#include "app/tools/capture.h"

#include "app/model/screenshots.h"
#include "app/tools/answers.h"

using platform::JSON;

namespace {

// A whole long document takes the browser a while to draw.
constexpr double captureSeconds = 20;

} // namespace

JSON answerTakeScreenshot(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    ScreenshotRequest request;
    request.fullPage = booleanArgument(arguments, "fullPage").value_or(false);
    request.format = stringArgument(arguments, "format").value_or("png");
    Screenshot screenshot = takeScreenshot(app.browser, page, request, cdp::after(captureSeconds));
    JSON answer = {{"ok", true}, {"data", screenshot.data}, {"mimeType", screenshot.mimeType}, {"width", screenshot.width}, {"height", screenshot.height}};
    if (screenshot.scaled)
        answer["scaled"] = true;
    return answer;
}
