// The page tools. A page is loaded before the answer (waiting on the
// browser's load events); one still loading when the load budget is spent is
// answered as it is, with "loading": true, and one held up by a dialog with
// the dialog.
#include "app/tools/pages.h"

#include "app/model/navigation.h"
#include "app/model/outline.h"
#include "app/model/tabs.h"
#include "app/tools/answers.h"

#include <algorithm>

using platform::JSON;

namespace {

// A page that keeps its main thread busy after its load is not waited for
// longer: the snapshot then makes its world itself.
constexpr double outlinePreparationSeconds = 0.3;

// The page after a load, with the dialog that holds it up if one does.
JSON loadedPageAnswer(AppContext& app, const std::string& pageId, const LoadResult& load)
{
    if (load.outcome == LoadOutcome::closed)
        throw ToolError("page " + pageId + " closed while it loaded");
    if (load.outcome == LoadOutcome::crashed)
        throw crashedPageError(pageId);
    // An agent's next call on a page it has just opened is most often a
    // snapshot: the page's element world is made ready for it now, while the
    // page is the agent's business anyway.
    if (load.outcome == LoadOutcome::loaded)
        prepareOutline(app.browser, pageId, outlinePreparationSeconds);
    JSON described;
    try {
        described = pageJSON(pageObject(app.browser, pageId));
    } catch (const ToolError&) {
        // It closed itself just as it loaded.
        if (!app.browser.model.page(pageId))
            throw ToolError("page " + pageId + " closed while it loaded");
        throw;
    }
    JSON answer = {{"ok", true}, {"page", described}};
    if (std::optional<Dialog> dialog = app.browser.model.dialogIn(pageId))
        answer["dialog"] = dialogJSON(*dialog);
    return answer;
}

// The deadline of a load is set when the call comes, so that the whole call
// ends inside the budget.
JSON loadAndAnswer(AppContext& app, const PageRecord& page, const std::optional<std::string>& url, cdp::Deadline deadline)
{
    if (url) {
        std::string address = addressFromUserInput(*url);
        if (address.empty())
            throw ToolError("the url is empty; give an address such as example.com");
        navigate(app.browser, page, address, deadline);
    }
    return loadedPageAnswer(app, page.pageId, waitForLoad(app.browser, page.pageId, deadline));
}

JSON openAndAnswer(AppContext& app, const JSON& arguments, bool hidden)
{
    cdp::Deadline deadline = cdp::after(app.budgets.load);
    NewPage request;
    request.windowId = windowOrFocused(app.browser, stringArgument(arguments, "windowId"));
    request.background = booleanArgument(arguments, "background").value_or(false);
    request.hidden = hidden;
    request.incognito = booleanArgument(arguments, "incognito").value_or(false);
    request.addressFollows = stringArgument(arguments, "url").has_value();
    request.confinement = app.rules;
    PageRecord page = openPage(app.browser, request);
    JSON answer = loadAndAnswer(app, page, stringArgument(arguments, "url"), deadline);
    keepSparePageReady(app.browser);
    return answer;
}

} // namespace

JSON answerGetActivePage(AppContext& app, const JSON& arguments)
{
    std::string windowId = windowOrFocused(app.browser, stringArgument(arguments, "windowId"));
    std::optional<WindowRecord> window = app.browser.model.window(windowId);
    if (!window || window->activePageId.empty())
        throw ToolError("window " + windowId + " has no active page; show_page shows one");
    return {{"ok", true}, {"page", pageJSON(pageObject(app.browser, window->activePageId))}};
}

JSON answerListPages(AppContext& app, const JSON&)
{
    JSON pages = JSON::array();
    for (const Page& page : listPages(app.browser))
        pages.push_back(pageJSON(page));
    return {{"ok", true}, {"pages", pages}};
}

JSON answerNavigatePage(AppContext& app, const JSON& arguments)
{
    cdp::Deadline deadline = cdp::after(app.budgets.load);
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    std::optional<std::string> url = stringArgument(arguments, "url");
    std::optional<std::string> action = stringArgument(arguments, "action");
    if (url && action)
        throw ToolError("give either url or action, not both");
    if (url)
        return loadAndAnswer(app, page, url, deadline);
    if (!action)
        throw ToolError("navigate_page needs a url, or an action: back, forward, reload or stop");
    if (*action == "stop") {
        stopLoading(app.browser, page);
        return {{"ok", true}, {"page", pageJSON(pageObject(app.browser, page.pageId))}};
    }
    if (*action == "reload") {
        reload(app.browser, page);
    } else {
        bool back = *action == "back";
        if (!goThroughHistory(app.browser, page, back ? -1 : 1, std::min(deadline, cdp::after(historyMoveSeconds))))
            throw ToolError("page " + page.pageId + " has no " + (back ? "earlier" : "later") + " page in its history");
    }
    return loadAndAnswer(app, page, std::nullopt, deadline);
}

JSON answerNewPage(AppContext& app, const JSON& arguments)
{
    return openAndAnswer(app, arguments, false);
}

JSON answerNewHiddenPage(AppContext& app, const JSON& arguments)
{
    return openAndAnswer(app, arguments, true);
}

JSON answerShowPage(AppContext& app, const JSON& arguments)
{
    std::string pageId = pageById(app.browser, *stringArgument(arguments, "pageId")).pageId;
    activatePage(app.browser, pageId, true);
    return {{"ok", true}, {"page", pageJSON(pageObject(app.browser, pageId))}};
}

JSON answerMovePage(AppContext& app, const JSON& arguments)
{
    std::string pageId = *stringArgument(arguments, "pageId");
    // Past the end means last; a huge number must not overflow the cast.
    double index = std::min(*numberArgument(arguments, "index"), 1e9);
    movePage(app.browser, pageId, static_cast<size_t>(index));
    return {{"ok", true}, {"page", pageJSON(pageObject(app.browser, pageId))}};
}

JSON answerClosePage(AppContext& app, const JSON& arguments)
{
    std::string pageId = *stringArgument(arguments, "pageId");
    closePage(app.browser, pageId, app.browser.startAddress);
    JSON answer = {{"ok", true}, {"pageId", pageId}};
    // The page asks whether to leave: it closes once the dialog is accepted.
    if (std::optional<Dialog> dialog = app.browser.model.dialogIn(pageId))
        answer["dialog"] = dialogJSON(*dialog);
    return answer;
}
