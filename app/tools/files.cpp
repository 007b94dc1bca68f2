#include "app/tools/files.h"

#include "app/cdp/page.h"
#include "app/tools/answers.h"

using platform::JSON;

namespace {

// corvctl waits a minute for the saving tools; a long page takes a while to print.
constexpr double captureSeconds = 50;

} // namespace

JSON answerSavePdf(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    std::string data = cdp::printToPDF(transportOf(app.browser), sessionOf(app.browser, page.pageId), cdp::after(captureSeconds));
    if (data.empty())
        throw BrowserError("the browser gave no PDF of page " + page.pageId);
    return {{"ok", true}, {"data", data}, {"mimeType", "application/pdf"}};
}
