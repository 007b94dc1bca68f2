#include "app/model/confinement.h"

#include "app/cdp/fetch.h"
#include "platform/log.h"


using platform::JSON;

namespace {

bool isFileAddress(const std::string& address)
{
    return schemeOf(address) == "file";
}

// Which requests the browser must hold for the page's rules. Holding any
// slows every load of the web by several milliseconds, so the page's files
// are held only while it shows a file or is being taken to one: a page of
// the web cannot reach a file by itself (the browser refuses links,
// frames, windows and redirects from the web to files).
std::string wantedPattern(const PageDetails& page)
{
    if (!page.confinement)
        return {};
    if (limitsOrigins(*page.confinement))
        return "*";
    if (!page.confinement->anyFile && (isFileAddress(page.url) || page.openingFile))
        return "file:*";
    return {};
}

void intercept(cdp::Transport& transport, const std::string& sessionId, const std::string& pattern)
{
    if (pattern.empty())
        cdp::postStopIntercepting(transport, sessionId);
    else
        cdp::postInterceptRequests(transport, sessionId, {pattern});
}

std::string withoutFragment(const std::string& address)
{
    return address.substr(0, address.find('#'));
}

} // namespace

void holdRequestsAsRecorded(Browser& browser, const std::string& pageId)
{
    std::optional<PageRecord> page = browser.model.page(pageId);
    if (!page || page->sessionId.empty())
        return;
    cdp::Transport& transport = transportOf(browser);
    // The event thread and the request workers may decide at once, and
    // their posts may reach the browser in the other order: whoever posts
    // looks at the record again afterwards and posts anew until what it
    // posted last is what the record says. No lock is held while posting,
    // as the browser's answer may bring events that come back here.
    std::optional<std::string> posted;
    for (;;) {
        std::string pattern;
        std::map<std::string, std::string> frames;
        bool changed = false;
        browser.model.changePage(pageId, [&](PageDetails& record) {
            pattern = wantedPattern(record);
            changed = pattern != record.heldRequests;
            record.heldRequests = pattern;
            frames = record.frameSessions;
            return false;
        });
        if (posted ? *posted == pattern : !changed)
            return;
        intercept(transport, page->sessionId, pattern);
        // Frames of other sites send their own subresources' requests.
        for (const auto& [frameId, frameSession] : frames)
            intercept(transport, frameSession, pattern == "*" ? pattern : std::string());
        posted = pattern;
    }
}

void confinePage(Browser& browser, const std::string& pageId, const std::optional<AgentRules>& rules)
{
    bool changed = browser.model.changePage(pageId, [&](PageDetails& record) {
        if (record.confinement == rules)
            return false;
        record.confinement = rules;
        return true;
    });
    if (changed)
        holdRequestsAsRecorded(browser, pageId);
}

void prepareOpening(Browser& browser, const std::string& pageId, const std::string& address)
{
    bool confined = false;
    browser.model.changePage(pageId, [&](PageDetails& record) {
        confined = record.confinement.has_value();
        record.openingFile = confined && isFileAddress(address);
        return false;
    });
    if (confined)
        holdRequestsAsRecorded(browser, pageId);
}

void documentCommitted(Browser& browser, const PageRecord& before, const std::string& address)
{
    if (!before.confinement && before.heldRequests.empty())
        return;
    if (isFileAddress(address))
        browser.model.changePage(before.pageId, [](PageDetails& record) {
            record.openingFile = false;
            return false;
        });
    holdRequestsAsRecorded(browser, before.pageId);
}

std::optional<std::string> refusalUnder(Browser& browser, const std::optional<AgentRules>& rules, const std::string& address)
{
    if (!rules || withoutFragment(address) == withoutFragment(browser.startAddress))
        return std::nullopt;
    return addressRefusal(*rules, address);
}

std::optional<std::string> openingRefusal(Browser& browser, const PageRecord& page, const std::string& address)
{
    return refusalUnder(browser, page.confinement, address);
}

void interceptFrame(Browser& browser, const PageRecord& page, const std::string& sessionId)
{
    // From the record as it is now, the frame recorded in it: a change of
    // what the page holds made since has held the frame already, or is seen here.
    std::optional<PageRecord> current = browser.model.page(page.pageId);
    if (current && current->heldRequests == "*")
        cdp::postInterceptRequests(transportOf(browser), sessionId, {"*"});
}

void decidePausedRequest(Browser& browser, const JSON& params, const std::string& sessionId)
{
    cdp::Transport& transport = transportOf(browser);
    std::string requestId = text(params, "requestId");
    auto request = params.find("request");
    std::string url = request != params.end() && request->is_object() ? text(*request, "url") : std::string();
    std::optional<PageRecord> page = pageOwningSession(browser, sessionId);
    if (!page) {
        // Held for rules the app can no longer find: it keeps to them.
        cdp::postFailRequest(transport, sessionId, requestId, "BlockedByClient");
        return;
    }
    std::optional<std::string> refusal = openingRefusal(browser, *page, url);
    if (!refusal) {
        cdp::postContinueRequest(transport, sessionId, requestId);
        return;
    }
    bool document = text(params, "resourceType") == "Document";
    bool mainFrame = document && text(params, "frameId") == page->targetId;
    // A refused page stays on the document it has; a refused frame or
    // subresource fails as a blocked load does.
    cdp::postFailRequest(transport, sessionId, requestId, mainFrame ? "Aborted" : "BlockedByClient");
    logMessage("kept page " + page->pageId + " from opening " + url + ": " + *refusal);
    if (!document)
        return;
    bool opened = mainFrame && !page->openerPageId.empty() && page->navigations == 0;
    std::string who = !mainFrame ? "a frame of page " + page->pageId
        : opened                 ? "page " + page->pageId + ", opened by page " + page->openerPageId + ","
                                 : "page " + page->pageId;
    std::string why = who + " tried to open " + url + ", and was kept from it: " + *refusal;
    uint64_t number = ++browser.openingsRefused;
    auto note = [&](PageDetails& record) {
        record.lastRefusalNumber = number;
        record.lastRefusal = why;
        record.lastRefusalInFrame = !mainFrame;
        return true;
    };
    browser.model.changePage(page->pageId, note);
    // The call that acted on the opener set it off.
    if (opened)
        browser.model.changePage(page->openerPageId, note);
}
