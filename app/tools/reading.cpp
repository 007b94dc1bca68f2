/*
 * Answers the reading tools along one path: a handler picks the page that pageId names, or else
 * the focused one, runs a script in it through readPage under the script budget, and shapes the
 * JSON that comes back into the tool's answer. The two snapshot tools share snapshotAnswer and
 * differ only in a flag. Failures leave as exceptions, with a timeout reworded for the agent.
 */
#include "app/tools/reading.h"

#include "app/model/elements.h"
#include "app/model/outline.h"
#include "app/tools/answers.h"

#include <cmath>

using platform::JSON;

namespace {

// The page script's value, or a ToolError that says what kept it from
// running: a page so busy that a script cannot run is the usual cause.
JSON readPage(AppContext& app, const PageRecord& page, const std::function<JSON(cdp::Deadline)>& read)
{
    try {
        // The deadline is set once, here, so whatever the callback does with it shares a single
        // script budget.
        return read(cdp::after(app.budgets.script));
    } catch (const cdp::Error& error) {
        // Other browser errors pass on unchanged: the advice to retry or reload fits only a page
        // that ran out of time.
        if (error.failure != cdp::Failure::timedOut)
            throw;
        throw ToolError("page " + page.pageId + " did not answer within " + std::to_string(std::lround(app.budgets.script))
            + " seconds; a script of its own may keep it busy; try again, or reload it with navigate_page");
    }
}

// For a read that is a single script: wrapping it in a callback gives it the same deadline and
// timeout message as the reads that call the model themselves.
JSON readPage(AppContext& app, const PageRecord& page, const PageScript& script)
{
    return readPage(app, page, [&](cdp::Deadline deadline) { return runPageScript(app.browser, page, script, deadline); });
}

// {"ok":true} with the page's address and title as they stand now, and
// "truncated" when the script cut its text.
JSON answerFor(AppContext& app, const PageRecord& page, const JSON& read, bool withPageId)
{
    // Looked up again because the page may have moved on since the caller copied its record. If
    // the page has left the model, the caller's older copy still supplies an address and title.
    std::optional<PageRecord> current = app.browser.model.page(page.pageId);
    const PageRecord& now = current ? *current : page;
    JSON answer = {{"ok", true}};
    if (withPageId)
        answer["pageId"] = page.pageId;
    answer["url"] = now.url;
    answer["title"] = now.title;
    // The key appears only when it is true, so an answer without it reports no cut.
    if (read.value("truncated", false))
        answer["truncated"] = true;
    return answer;
}

// The flag is used twice: it goes to pageOutline, and it decides whether the answer carries
// "elements".
JSON snapshotAnswer(AppContext& app, const JSON& arguments, bool enhanced)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    JSON read = readPage(app, page, [&](cdp::Deadline deadline) { return pageOutline(app.browser, page, enhanced, deadline); });
    JSON answer = answerFor(app, page, read, true);
    // A result without this key gives an empty snapshot instead of an exception.
    answer["snapshot"] = read.value("snapshot", "");
    if (enhanced)
        answer["elements"] = read.value("elements", JSON::array());
    return answer;
}

} // namespace

JSON answerTakeSnapshot(AppContext& app, const JSON& arguments)
{
    return snapshotAnswer(app, arguments, false);
}

JSON answerTakeEnhancedSnapshot(AppContext& app, const JSON& arguments)
{
    return snapshotAnswer(app, arguments, true);
}

JSON answerGetPageContent(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    JSON read = readPage(app, page, [](int64_t) { return pageContentScript(); });
    JSON answer = answerFor(app, page, read, false);
    answer["content"] = read.value("content", "");
    return answer;
}

// Builds its answer without answerFor, so it carries no address or title; a result without links
// gives an empty array.
JSON answerGetPageLinks(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    JSON read = readPage(app, page, [](int64_t) { return pageLinksScript(); });
    return {{"ok", true}, {"links", read.value("links", JSON::array())}};
}

JSON answerGetDOM(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    std::string selector = stringArgument(arguments, "selector").value_or("");
    JSON read = readPage(app, page, [&](int64_t) { return domScript(selector); });
    JSON answer = {{"ok", true}, {"html", read.value("html", "")}};
    if (read.value("truncated", false))
        answer["truncated"] = true;
    return answer;
}

JSON answerSearchDOM(AppContext& app, const JSON& arguments)
{
    PageRecord page = pageOrFocused(app.browser, stringArgument(arguments, "pageId"));
    std::string query = stringArgument(arguments, "query").value_or("");
    std::string mode = stringArgument(arguments, "mode").value_or("text");
    // Without a limit the search asks for 20 matches; a fraction is cut off, not rounded, so 7.9
    // would become 7.
    int limit = static_cast<int>(numberArgument(arguments, "limit").value_or(20));
    JSON read = readPage(app, page, [&](cdp::Deadline deadline) { return searchPage(app.browser, page, query, mode, limit, deadline); });
    return {{"ok", true}, {"matches", read.value("matches", JSON::array())}, {"total", read.value("total", 0)}};
}
