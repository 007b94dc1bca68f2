// The browser's events, turned into the model's state, and the visits that
// go into history. Runs on the transport's reader thread: it may post
// commands but never wait for one.
#include "app/model/browser.h"
#include "app/model/confinement.h"
#include "app/model/outline.h"

#include "app/cdp/page.h"
#include "app/cdp/runtime.h"
#include "app/cdp/target.h"
#include "platform/log.h"


using platform::JSON;

namespace {

std::string text(const JSON& object, const char* name)
{
    auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// A tab: a page target other than a person's DevTools window or a page the
// browser loads ahead of a visit.
bool isTab(const cdp::TargetInfo& target)
{
    return target.type == "page" && !target.url.starts_with("devtools://") && target.subtype != "prerender";
}

// A spare page the app asked for (sparepage.h): headless, in the browser's
// own context, where the app makes pages on their first document only as spares.
bool isSpare(Browser& browser, const cdp::TargetInfo& target)
{
    return browser.keepsSparePage && isSparePage(target) && !browser.model.isIncognitoContext(target.browserContextId);
}

// Calls waiting on a page that is gone, or on its frames, are answered by
// nobody: they end now rather than at their deadlines.
void endCallsOfPage(Browser& browser, const PageRecord& page, cdp::Failure failure)
{
    cdp::Transport& transport = *browser.transport.load();
    transport.endCallsOf(page.sessionId, failure);
    for (const auto& [frameId, session] : page.frameSessions)
        transport.endCallsOf(session, failure);
}

void pageClosed(Browser& browser, const std::string& targetId)
{
    browser.spare.gone(targetId);
    std::optional<PageRecord> page = browser.model.pageByTarget(targetId);
    std::optional<ClosedPage> closed = browser.model.pageClosed(targetId);
    if (page)
        endCallsOfPage(browser, *page, cdp::Failure::pageClosed);
    if (!closed)
        return;
    browser.visits.closed(closed->pageId);
    if (closed->lastOfIncognitoContext)
        cdp::disposeBrowserContext(*browser.transport.load(), closed->browserContextId);
}

// The page's renderer has gone: its documents, scripts and dialog with it.
// The page stays, marked crashed, until it loads anew.
void pageCrashed(Browser& browser, const std::string& targetId)
{
    std::optional<PageRecord> page = browser.model.pageByTarget(targetId);
    if (!page)
        return;
    browser.model.changePage(page->pageId, [](PageDetails& record) {
        record.crashed = true;
        record.loading = false;
        record.worlds.clear();
        record.frames.clear();
        record.frameNumbers.clear();
        return true;
    });
    browser.model.dialogClosed(page->pageId);
    endCallsOfPage(browser, *page, cdp::Failure::pageCrashed);
}

// A frame of another site, in a process of its own, attached through the
// session of the page (or frame) that holds it; false when no page does.
std::optional<PageRecord> frameAttached(Browser& browser, const std::string& parentSession, const std::string& frameId, const std::string& session)
{
    std::optional<PageRecord> page = pageOwningSession(browser, parentSession);
    if (!page)
        return std::nullopt;
    browser.model.changePage(page->pageId, [&](PageDetails& record) {
        record.frameSessions[frameId] = session;
        return false;
    });
    return page;
}

void frameDetached(Browser& browser, const std::string& session)
{
    std::optional<PageRecord> page = pageOwningSession(browser, session);
    if (!page || page->sessionId == session)
        return;
    browser.model.changePage(page->pageId, [&](PageDetails& record) {
        std::erase_if(record.frameSessions, [&](const auto& entry) { return entry.second == session; });
        return false;
    });
}

void handlePageEvent(Browser& browser, const std::string& method, const JSON& params, const std::string& sessionId)
{
    std::optional<PageRecord> page = browser.model.pageBySession(sessionId);
    // Nothing else is known of a session of no page, the spare's among them.
    if (!page)
        return;
    // A page's main frame carries the identifier of its target.
    bool mainFrame = text(params, "frameId") == page->targetId;
    if (method == "Page.frameStartedLoading" && mainFrame) {
        browser.model.changePage(page->pageId, [](PageDetails& record) {
            record.loading = true;
            ++record.loadsStarted;
            return true;
        });
    } else if (method == "Page.frameRequestedNavigation" && mainFrame && text(params, "disposition") == "currentTab") {
        browser.model.changePage(page->pageId, [](PageDetails& record) {
            ++record.navigationsRequested;
            return true;
        });
    } else if (method == "Page.frameStoppedLoading" && mainFrame) {
        setLoading(browser, page->pageId, false);
        if (!page->incognito)
            browser.visits.loaded(page->pageId, sessionId);
        browser.preparations.submit([&browser, pageId = page->pageId] { prepareOutline(browser, pageId); });
    } else if (method == "Page.frameNavigated") {
        JSON frame = params.value("frame", JSON::object());
        if (text(frame, "id") == page->targetId) {
            std::string url = text(frame, "url") + text(frame, "urlFragment");
            // A new document: its isolated worlds and frames are new as well.
            browser.model.changePage(page->pageId, [&](PageDetails& record) {
                record.worlds.clear();
                record.frames.clear();
                record.frameNumbers.clear();
                record.crashed = false;
                // The last document's title is not this one's.
                if (url != record.url)
                    record.title.clear();
                record.url = url;
                ++record.navigations;
                return true;
            });
            documentCommitted(browser, *page, url);
            // An error page stands in for an address that did not load: no visit.
            if (!page->incognito && text(frame, "unreachableUrl").empty() && isHistoryAddress(url, browser.startAddress))
                browser.visits.navigated(page->pageId, url);
        }
    } else if (method == "Page.navigatedWithinDocument" && mainFrame) {
        std::string url = text(params, "url");
        browser.model.changePage(page->pageId, [&](PageDetails& record) {
            record.url = url;
            ++record.navigations;
            return true;
        });
        if (!page->incognito && url != page->url && isHistoryAddress(url, browser.startAddress))
            browser.visits.navigated(page->pageId, url);
    } else if (method == "Page.fileChooserOpened") {
        FileChooser chooser {params.value("backendNodeId", int64_t(0)), text(params, "mode") == "selectMultiple"};
        browser.model.changePage(page->pageId, [&](PageDetails& record) {
            ++record.fileChoosersOpened;
            record.fileChooser = chooser;
            return true;
        });
    } else if (method == "Page.javascriptDialogOpening") {
        cdp::Transport& transport = *browser.transport.load();
        DialogFate fate = browser.model.dialogOpened(page->pageId, {text(params, "type"), text(params, "message"), text(params, "defaultPrompt")});
        if (fate == DialogFate::acceptAtOnce)
            cdp::postHandleJavaScriptDialog(transport, sessionId, true);
        else if (fate == DialogFate::recorded)
            transport.endCallsOf(sessionId, cdp::Failure::heldByDialog);
    } else if (method == "Page.javascriptDialogClosed") {
        // Calls in the page are answered again.
        browser.model.dialogClosed(page->pageId);
    }
}

} // namespace

void handleEvent(Browser& browser, const JSON& event)
{
    std::string method = text(event, "method");
    // The parameters are read where they are: some events carry megabytes.
    static const JSON noParameters = JSON::object();
    auto found = event.find("params");
    const JSON& params = found != event.end() && found->is_object() ? *found : noParameters;
    try {
        if (method == "Target.targetCreated") {
            cdp::TargetInfo target = cdp::targetInfoFrom(params);
            if (isTab(target) && !isSpare(browser, target))
                browser.model.pageAppeared(target);
        } else if (method == "Target.attachedToTarget") {
            cdp::Transport& transport = *browser.transport.load();
            cdp::TargetInfo target = cdp::targetInfoFrom(params);
            std::string session = text(params, "sessionId");
            if (isSpare(browser, target) && !browser.model.pageByTarget(target.targetId)) {
                // Its page events are on before it is ready to be taken.
                cdp::enablePageEvents(transport, session);
                cdp::attachToFrames(transport, session);
                cdp::runIfWaitingForDebugger(transport, session);
                if (std::optional<std::string> unwanted = browser.spare.attached({target.targetId, session, target.browserContextId}))
                    cdp::postCloseTarget(transport, *unwanted);
            } else if (isTab(target)) {
                PageRecord page = browser.model.pageAppeared(target);
                browser.model.pageAttached(target.targetId, session);
                cdp::enablePageEvents(transport, session);
                cdp::attachToFrames(transport, session);
                // A page an agent's page opened keeps to its rules from its first request.
                if (page.confinement)
                    holdRequestsAsRecorded(browser, page.pageId);
                cdp::runIfWaitingForDebugger(transport, session);
            } else if (std::optional<PageRecord> page = target.type == "iframe" ? frameAttached(browser, text(event, "sessionId"), target.targetId, session) : std::nullopt) {
                // Frames inside it that run in yet another process.
                cdp::attachToFrames(transport, session);
                interceptFrame(browser, *page, session);
                cdp::runIfWaitingForDebugger(transport, session);
            } else {
                cdp::runIfWaitingForDebugger(transport, session);
                cdp::detachFromTarget(transport, session);
            }
        } else if (method == "Target.detachedFromTarget") {
            frameDetached(browser, text(params, "sessionId"));
        } else if (method == "Target.targetInfoChanged") {
            cdp::TargetInfo target = cdp::targetInfoFrom(params);
            browser.model.pageDescribed(target.targetId, target.url, target.title);
            // The browser tells a page's new address here too, even when the
            // page's own events missed it (a navigation that commits before
            // the page's events are on).
            std::optional<PageRecord> page = browser.model.pageByTarget(target.targetId);
            if (page && !page->incognito && isHistoryAddress(target.url, browser.startAddress))
                browser.visits.addressShown(page->pageId, target.url);
        } else if (method == "Target.targetCrashed") {
            pageCrashed(browser, text(params, "targetId"));
        } else if (method == "Target.targetDestroyed") {
            pageClosed(browser, text(params, "targetId"));
        } else if (method == "Fetch.requestPaused") {
            decidePausedRequest(browser, params, text(event, "sessionId"));
        } else if (method.starts_with("Page.")) {
            handlePageEvent(browser, method, params, text(event, "sessionId"));
        } else if (method == "Input.dragIntercepted") {
            if (std::optional<PageRecord> page = browser.model.pageBySession(text(event, "sessionId")))
                browser.model.changePage(page->pageId, [&](PageDetails& record) {
                    record.draggedData = params.value("data", JSON::object());
                    return true;
                });
        } else if (method == "Browser.downloadWillBegin") {
            browser.downloads.began(text(params, "guid"), text(params, "frameId"), text(params, "url"), text(params, "suggestedFilename"));
        } else if (method == "Browser.downloadProgress") {
            std::string state = text(params, "state");
            browser.downloads.progressed(text(params, "guid"), params.value("receivedBytes", 0.0), params.value("totalBytes", 0.0),
                state == "completed" ? DownloadState::completed : state == "canceled" ? DownloadState::canceled : DownloadState::inProgress);
        }
    } catch (const cdp::Error& error) {
        // The browser is going away; its last events change nothing that matters.
        logMessage(std::string("could not follow ") + method + ": " + error.what());
    } catch (const std::exception& error) {
        // An event of a shape the app did not expect is left out; the reader
        // thread must go on, since an exception out of it ends the app.
        logMessage(std::string("could not follow ") + method + ": " + error.what());
    }
}
