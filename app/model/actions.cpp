#include "app/model/actions.h"

#include "app/model/evaluation.h"
#include "app/model/navigation.h"
#include "app/scripts/agentscripts.h"
#include "platform/log.h"

#include <algorithm>

using platform::JSON;

namespace {

// A page opened with window.open() and no address stays blank: its first
// load is not waited for longer than this.
constexpr double newPageStartSeconds = 2;
// The page's answer to the settle script may come this much after its bound.
constexpr double restAnswerSeconds = 0.25;
// Frames with nothing begun after a pointer's or a key's action, before its answer.
constexpr int pointerQuietFrames = 1;

std::optional<std::string> newPageOf(Browser& browser, const PageWatch& watch)
{
    for (const PageRecord& page : browser.model.pages()) {
        if (page.openerPageId == watch.pageId && !watch.pagesBefore.contains(page.pageId))
            return page.pageId;
    }
    return std::nullopt;
}

// Waits for the animations the action began in the page, within restSeconds;
// how many there were. The wait is the page's, not the action's: when it
// fails (the page went, a dialog opened, the script broke) that is logged and
// the action answers all the same.
int comeToRest(Browser& browser, const PageWatch& watch, int quietFrames, cdp::Deadline loadDeadline)
{
    std::optional<PageRecord> page = browser.model.page(watch.pageId);
    if (!page)
        return 0;
    double actedAt = std::chrono::duration<double, std::milli>(watch.actedAt.time_since_epoch()).count();
    try {
        // With a screen, a hidden page's window is minimised and draws no
        // frames, unless it was taken off the screen (offscreen.h): the
        // browser then takes it for a shown window and draws it.
        bool drawn = !(page->hidden && !browser.headless && !page->withdrawnWindow);
        JSON rest = evaluateValueInWorld(browser, *page, appWorld, settleScript(actedAt, restSeconds * 1000, quietFrames, drawn), std::min(loadDeadline, cdp::after(restSeconds + restAnswerSeconds)));
        return rest.is_object() ? rest.value("waitedFor", 0) : 0;
    } catch (const std::exception& error) {
        logMessage("the page " + watch.pageId + " did not tell when it came to rest: " + error.what());
        return 0;
    }
}

} // namespace

PageWatch watchPage(Browser& browser, const PageRecord& page)
{
    PageWatch watch {page.pageId};
    std::optional<PageRecord> current = browser.model.page(page.pageId);
    if (current) {
        watch.loadsStarted = current->loadsStarted;
        watch.navigations = current->navigations;
        watch.lastRefusalNumber = current->lastRefusalNumber;
    }
    for (const PageRecord& other : browser.model.pages())
        watch.pagesBefore.insert(other.pageId);
    watch.actedAt = std::chrono::system_clock::now();
    return watch;
}

Consequences settle(Browser& browser, const PageWatch& watch, double reactionSeconds, cdp::Deadline loadDeadline)
{
    auto loadStarted = [&](const PageRecord& page) {
        return page.loadsStarted != watch.loadsStarted || page.navigations != watch.navigations;
    };
    auto awaitReaction = [&] {
        browser.changes.waitUntil([&] {
            std::optional<PageRecord> page = browser.model.page(watch.pageId);
            return !page || loadStarted(*page) || page->lastRefusalNumber != watch.lastRefusalNumber || browser.model.dialogIn(watch.pageId) || newPageOf(browser, watch);
        }, cdp::after(reactionSeconds));
    };
    awaitReaction();

    Consequences result {watch.pageId};
    std::optional<PageRecord> page = browser.model.page(watch.pageId);
    // A load brings a new document; a move within this one leaves its
    // animations running. A page that stays is let come to rest first, and
    // what it does once an animation has ended (a dialog, leaving) is told too.
    if (page && page->loadsStarted == watch.loadsStarted && !browser.model.dialogIn(watch.pageId)) {
        // A click's or a key's handlers may start a transition in a frame
        // callback (frameworks do, a frame or two later): by now the wait for
        // the browser's events has let a few frames pass, and one more is
        // looked through. Typing and setting values start theirs at once, if at all.
        if (comeToRest(browser, watch, reactionSeconds > 0 ? pointerQuietFrames : 0, loadDeadline) > 0)
            awaitReaction();
        page = browser.model.page(watch.pageId);
    }
    if (!page) {
        result.closed = true;
        return result;
    }
    if ((result.dialog = browser.model.dialogIn(watch.pageId)))
        return result;
    if (loadStarted(*page)) {
        LoadResult load = waitForLoad(browser, watch.pageId, loadDeadline);
        result.loading = load.outcome == LoadOutcome::stillLoading;
        result.closed = load.outcome == LoadOutcome::closed;
        result.crashed = load.outcome == LoadOutcome::crashed;
        if (load.outcome == LoadOutcome::dialogOpened)
            result.dialog = browser.model.dialogIn(watch.pageId);
        if (std::optional<PageRecord> after = browser.model.page(watch.pageId))
            result.navigated = after->navigations != watch.navigations;
    }
    if ((result.newPageId = newPageOf(browser, watch))) {
        // A page opened by a link starts blank and then loads the link's
        // address: the blank document's own load is not the one to wait for.
        browser.changes.waitUntil([&] {
            std::optional<PageRecord> opened = browser.model.page(*result.newPageId);
            return !opened || (opened->navigations > 0 && opened->url != "about:blank") || opened->lastRefusalNumber != 0;
        }, std::min(loadDeadline, cdp::after(newPageStartSeconds)));
        waitForLoad(browser, *result.newPageId, loadDeadline);
    }
    return result;
}

Consequences carryOut(Browser& browser, const PageRecord& page, const std::function<void()>& action, cdp::Deadline loadDeadline, double reactionSeconds)
{
    PageWatch watch = watchPage(browser, page);
    try {
        action();
    } catch (const cdp::Error& error) {
        if (error.failure != cdp::Failure::heldByDialog)
            throw;
    }
    return settle(browser, watch, reactionSeconds, loadDeadline);
}
