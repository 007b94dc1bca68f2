#include "app/model/confinement.h"

#include "app/cdp/fetch.h"
#include "platform/log.h"

using platform::JSON;

namespace {

// Which requests the browser holds for the rules: files, or everything.
std::vector<std::string> heldPatterns(const std::optional<AgentRules>& rules)
{
    if (!rules)
        return {};
    if (limitsOrigins(*rules))
        return {"*"};
    if (!rules->anyFile)
        return {"file:*"};
    return {};
}

void intercept(cdp::Transport& transport, const std::string& sessionId, const std::vector<std::string>& patterns)
{
    if (patterns.empty())
        cdp::postStopIntercepting(transport, sessionId);
    else
        cdp::postInterceptRequests(transport, sessionId, patterns);
}

std::string withoutFragment(const std::string& address)
{
    return address.substr(0, address.find('#'));
}

// The page a session belongs to: its own, or one of its frames'.
std::optional<PageRecord> pageOfSession(Browser& browser, const std::string& sessionId)
{
    if (std::optional<PageRecord> page = browser.model.pageBySession(sessionId))
        return page;
    for (PageRecord& page : browser.model.pages()) {
        for (const auto& [frameId, frameSession] : page.frameSessions) {
            if (frameSession == sessionId)
                return std::move(page);
        }
    }
    return std::nullopt;
}

} // namespace

void confinePage(Browser& browser, const std::string& pageId, const std::optional<AgentRules>& rules)
{
    std::optional<PageRecord> before;
    bool changed = browser.model.changePage(pageId, [&](PageRecord& record) {
        if (record.confinement == rules)
            return false;
        before = record;
        record.confinement = rules;
        return true;
    });
    if (!changed || !before || before->sessionId.empty())
        return;
    std::vector<std::string> patterns = heldPatterns(rules);
    if (patterns == heldPatterns(before->confinement))
        return;
    cdp::Transport& transport = transportOf(browser);
    intercept(transport, before->sessionId, patterns);
    // Frames of other sites send their own subresources' requests.
    bool framesToo = rules && limitsOrigins(*rules);
    for (const auto& [frameId, session] : before->frameSessions)
        intercept(transport, session, framesToo ? patterns : std::vector<std::string> {});
}

std::optional<std::string> openingRefusal(Browser& browser, const PageRecord& page, const std::string& address)
{
    if (!page.confinement || withoutFragment(address) == withoutFragment(browser.startAddress))
        return std::nullopt;
    return addressRefusal(*page.confinement, address);
}

void interceptAsConfined(Browser& browser, const PageRecord& page, const std::string& sessionId)
{
    if (!page.confinement)
        return;
    bool frame = sessionId != page.sessionId;
    if (frame && !limitsOrigins(*page.confinement))
        return; // a frame's own document is held by its page; its files cannot be reached from the web
    std::vector<std::string> patterns = heldPatterns(page.confinement);
    if (!patterns.empty())
        cdp::postInterceptRequests(transportOf(browser), sessionId, patterns);
}

void decidePausedRequest(Browser& browser, const JSON& params, const std::string& sessionId)
{
    cdp::Transport& transport = transportOf(browser);
    std::string requestId = text(params, "requestId");
    auto request = params.find("request");
    std::string url = request != params.end() && request->is_object() ? text(*request, "url") : std::string();
    std::optional<PageRecord> page = pageOfSession(browser, sessionId);
    std::optional<std::string> refusal = page ? openingRefusal(browser, *page, url) : std::nullopt;
    if (!refusal) {
        cdp::postContinueRequest(transport, sessionId, requestId);
        return;
    }
    bool document = text(params, "resourceType") == "Document";
    // A refused page stays on the document it has; a refused frame or
    // subresource fails as a blocked load does.
    cdp::postFailRequest(transport, sessionId, requestId, document ? "Aborted" : "BlockedByClient");
    logMessage("kept page " + page->pageId + " from opening " + url + ": " + *refusal);
    if (!document)
        return;
    bool mainFrame = text(params, "frameId") == page->targetId;
    std::string who = mainFrame ? "page " + page->pageId : "a frame of page " + page->pageId;
    if (mainFrame && !page->openerPageId.empty() && page->navigations == 0)
        who = "page " + page->pageId + ", opened by page " + page->openerPageId + ",";
    std::string why = who + " tried to open " + url + ", and was kept from it: " + *refusal;
    uint64_t number = ++browser.openingsRefused;
    auto note = [&](PageRecord& record) {
        record.lastRefusalNumber = number;
        record.lastRefusal = why;
        return true;
    };
    browser.model.changePage(page->pageId, note);
    // The call that acted on the opener set it off.
    if (mainFrame && !page->openerPageId.empty() && page->navigations == 0)
        browser.model.changePage(page->openerPageId, note);
}
