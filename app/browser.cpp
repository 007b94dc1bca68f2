/*
 * Turns DevTools events into shared tab, session and loading state, and gives request threads
 * locked reads of it and commands to the browser. Events change that state under the mutex and
 * then wake whoever waits on the condition variable. Functions that send a command do so without
 * holding that mutex, because event handling needs it too. Loading events count only for sessions
 * that sessionFor has recorded, so a tab's loading state is followed from its first attachment. At
 * startup, waitUntilReady lets go once markReady has run and some tab is active, or once a start
 * failure is set.
 */
#include "app/browser.h"

#include "app/applog.h"

#include <algorithm>
#include <chrono>

using platform::JSON;

namespace {

// A missing member and one of another type both give an empty string, so a malformed event does
// not throw here.
std::string stringMember(const JSON& object, const char* name)
{
    auto member = object.find(name);
    return member != object.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Called with the mutex held.
void addTabLocked(Browser& browser, const std::string& target)
{
    // The same tab can come from addTab and from its targetCreated event; the second arrival must
    // not change the order.
    if (std::find(browser.tabs.begin(), browser.tabs.end(), target) != browser.tabs.end())
        return;
    browser.tabs.push_back(target);
    // Only fills a gap: a later tab does not take over from the active one.
    if (browser.activeTab.empty())
        browser.activeTab = target;
}

// Called with the mutex held. The tab to the right of a closed active tab
// becomes active, or the one to its left when it was the last.
void removeTarget(Browser& browser, const std::string& target)
{
    auto position = std::find(browser.tabs.begin(), browser.tabs.end(), target);
    if (position != browser.tabs.end()) {
        // Taken before the erase, which invalidates the iterator. With tabs A, B, C and B active,
        // index 1 then names C; with C active, index 2 is cut to 1, which names B.
        size_t index = static_cast<size_t>(position - browser.tabs.begin());
        browser.tabs.erase(position);
        if (browser.activeTab == target) {
            // Handled apart because size() - 1 would wrap around on an empty list.
            if (browser.tabs.empty())
                browser.activeTab.clear();
            else
                browser.activeTab = browser.tabs[std::min(index, browser.tabs.size() - 1)];
        }
    }
    browser.loadingTargets.erase(target);
    auto session = browser.sessionByTarget.find(target);
    if (session != browser.sessionByTarget.end()) {
        // This erase comes first, since the session it reads belongs to the entry that the next
        // line removes.
        browser.targetBySession.erase(session->second);
        browser.sessionByTarget.erase(session);
    }
}

void handleFrameLoading(Browser& browser, const JSON& message, bool loading)
{
    // The session identifier stands beside params at the top of the message, while the frame's is
    // inside params.
    std::string session = stringMember(message, "sessionId");
    std::string frame = stringMember(message.value("params", JSON::object()), "frameId");
    auto target = browser.targetBySession.find(session);
    // A page's main frame carries the identifier of its target.
    if (target == browser.targetBySession.end() || target->second != frame)
        return;
    if (loading)
        browser.loadingTargets.insert(frame);
    else
        browser.loadingTargets.erase(frame);
}

} // namespace

void handleBrowserEvent(Browser& browser, const JSON& message)
{
    std::string method = stringMember(message, "method");
    JSON params = message.value("params", JSON::object());
    if (method == "Page.javascriptDialogOpening") {
        // Nobody can answer a dialog in a headless browser, and an open one
        // holds up every script in its page.
        try {
            // Posted without waiting for an answer, as this runs on the reader thread, and before
            // the mutex is taken. With a visible window the dialog stays open for the person.
            if (browser.headless)
                browser.devtools->post("Page.handleJavaScriptDialog", {{"accept", true}}, stringMember(message, "sessionId"));
        } catch (const DevToolsError&) {
        }
        return;
    }
    std::lock_guard lock(browser.mutex);
    if (method == "Target.targetCreated") {
        JSON info = params.value("targetInfo", JSON::object());
        // A person's DevTools window is a page too, but no tab.
        if (stringMember(info, "type") == "page" && !stringMember(info, "url").starts_with("devtools://"))
            addTabLocked(browser, stringMember(info, "targetId"));
    } else if (method == "Target.targetDestroyed") {
        removeTarget(browser, stringMember(params, "targetId"));
    } else if (method == "Target.detachedFromTarget") {
        // Detaching drops both directions of the session record but keeps the tab, so the next
        // sessionFor attaches anew.
        std::string session = stringMember(params, "sessionId");
        auto target = browser.targetBySession.find(session);
        if (target != browser.targetBySession.end()) {
            browser.sessionByTarget.erase(target->second);
            browser.targetBySession.erase(target);
        }
    } else if (method == "Page.frameStartedLoading") {
        handleFrameLoading(browser, message, true);
    } else if (method == "Page.frameStoppedLoading") {
        handleFrameLoading(browser, message, false);
    } else {
        // Other events change no state here, so no waiter is woken for them.
        return;
    }
    browser.changed.notify_all();
}

void followTargets(Browser& browser)
{
    // Existing targets arrive as targetCreated events before this call's answer.
    browser.devtools->call("Target.setDiscoverTargets", {{"discover", true}});
}

void markReady(Browser& browser)
{
    std::lock_guard lock(browser.mutex);
    browser.ready = true;
    browser.changed.notify_all();
}

void addTab(Browser& browser, const std::string& target)
{
    std::lock_guard lock(browser.mutex);
    addTabLocked(browser, target);
}

bool waitUntilReady(Browser& browser, double timeoutSeconds)
{
    std::unique_lock lock(browser.mutex);
    // The condition is checked again at each wake and at the timeout. A start failure ends the
    // wait early, and the second check turns that into false.
    return browser.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
        return (browser.ready && !browser.activeTab.empty()) || !browser.startFailure.empty();
    }) && browser.startFailure.empty();
}

std::string activeTab(Browser& browser)
{
    std::lock_guard lock(browser.mutex);
    if (browser.activeTab.empty())
        throw DevToolsError("there is no open tab");
    return browser.activeTab;
}

std::vector<std::string> tabOrder(Browser& browser)
{
    std::lock_guard lock(browser.mutex);
    // A copy made under the lock, holding the identifiers alone; the tabs may change as soon as it
    // is returned.
    return browser.tabs;
}

std::string sessionFor(Browser& browser, const std::string& target)
{
    // Held through the whole attachment, so a second thread asking for the same tab waits and then
    // finds the recorded session. It is taken before the mutex; keep that order.
    std::lock_guard attachLock(browser.attachMutex);
    {
        std::lock_guard lock(browser.mutex);
        auto session = browser.sessionByTarget.find(target);
        if (session != browser.sessionByTarget.end())
            return session->second;
    }
    // With flatten, the session's messages travel over this same connection and carry a sessionId
    // at the top, which handleFrameLoading relies on.
    JSON attached = browser.devtools->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}});
    std::string session = stringMember(attached, "sessionId");
    {
        // Both maps are filled before Page.enable is sent, so that the loading events it turns on
        // find their target.
        std::lock_guard lock(browser.mutex);
        browser.sessionByTarget[target] = session;
        browser.targetBySession[session] = target;
    }
    browser.devtools->call("Page.enable", JSON::object(), session);
    return session;
}

void activateTab(Browser& browser, const std::string& target)
{
    {
        // The block ends the lock before the call, so events can still be handled while the answer
        // is awaited.
        std::lock_guard lock(browser.mutex);
        browser.activeTab = target;
    }
    browser.devtools->call("Target.activateTarget", {{"targetId", target}});
}

void bringWindowForward(Browser& browser, const std::string& target)
{
    // Restoring is a best effort: a DevToolsError is logged and the tab is still brought forward.
    // Errors from the two calls after it reach the caller.
    try {
        JSON window = browser.devtools->call("Browser.getWindowForTarget", {{"targetId", target}});
        JSON bounds = window.value("bounds", JSON::object());
        if (bounds.value("windowState", "") == "minimized")
            browser.devtools->call("Browser.setWindowBounds", {{"windowId", window["windowId"]}, {"bounds", {{"windowState", "normal"}}}});
    } catch (const DevToolsError& error) {
        logMessage(std::string("could not restore the window: ") + error.what());
    }
    browser.devtools->call("Target.activateTarget", {{"targetId", target}});
    browser.devtools->call("Page.bringToFront", JSON::object(), sessionFor(browser, target));
}

bool isLoading(Browser& browser, const std::string& target)
{
    std::lock_guard lock(browser.mutex);
    // Also false for a target that has no recorded session yet, since its loading events are not
    // counted.
    return browser.loadingTargets.contains(target);
}
