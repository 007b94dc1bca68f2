/*
 * Plays the browser's side of the transport against a small record of targets, their histories and
 * titles. A command comes in through call or post, first runs a step the test has set for it, then
 * is recorded and answered under the lock, by the test's responder or by the built-in replies.
 * Replies that change a page emit events, which are queued while events are held and otherwise go
 * through dispatch to the app's handler on the same thread. That nesting is why the lock is
 * recursive. Steps tied to a state of the model are run from the model's change notice, outside
 * the fake's locks.
 */
#include "tests/app/fakebrowser.h"

#include "app/model/pagescripts.h"
#include "app/tools/agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

using platform::JSON;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleBreak.
void PrintTo(const RuleBreak& broken, std::ostream* out)
{
    *out << '"' << broken.rule << "\": " << broken.detail;
}

// The transport, the change watch and the start page's title are set before followBrowser and
// openTarget, which may use them. The counter starts at 0, so this first page is target T1 with
// session S1, names the tests rely on.
FakeBrowser::FakeBrowser()
{
    browser.transport = this;
    browser.changes.watch([this] { reachMoment(); });
    browser.startAddress = "file:///app/start.html";
    titles[browser.startAddress] = "Corvane";
    followBrowser(browser);
    openTarget("about:blank");
    markReady(browser);
}

FakeBrowser::~FakeBrowser()
{
    // The app's background work talks to this browser: it ends first.
    browser.preparations.stop();
    // The watch calls into this object, and the browser member is destroyed after the mutexes that
    // reachMoment locks, so the watch must be gone before the members are.
    browser.changes.watch({});
    browser.transport = nullptr;
}

void FakeBrowser::respondTo(const std::string& method, Responder responder)
{
    responders[method] = std::move(responder);
}

namespace {

// Set while the app handles an event, as on its reader thread.
thread_local bool inEventHandler = false;

} // namespace

void FakeBrowser::dispatch(const JSON& event)
{
    inEventHandler = true;
    handleEvent(browser, event);
    inEventHandler = false;
    // Checking right after the event makes the failure name the event that broke the rule, not a
    // later one.
    for (const RuleBreak& broken : browser.model.ruleBreaks())
        ADD_FAILURE() << "after " << event.value("method", "") << " the model breaks the rule \"" << broken.rule << "\": " << broken.detail;
}

void FakeBrowser::emit(const std::string& method, const JSON& params, const std::string& sessionId)
{
    {
        // The lock covers only the check and the queue and is released before emitNow. A caller
        // such as load may still hold it further up on this thread.
        std::lock_guard lock(mutex);
        if (holding) {
            JSON event = {{"method", method}, {"params", params}};
            if (!sessionId.empty())
                event["sessionId"] = sessionId;
            held.push_back(std::move(event));
            return;
        }
    }
    emitNow(method, params, sessionId);
}

void FakeBrowser::holdEvents()
{
    std::lock_guard lock(mutex);
    holding = true;
    // Remembers where the list stood, so that waitUntilSent ignores earlier commands: with three
    // sent so far, it looks from index 3 on.
    sentBeforeHolding = sent.size();
}

void FakeBrowser::emitNow(const std::string& method, const JSON& params, const std::string& sessionId)
{
    JSON event = {{"method", method}, {"params", params}};
    if (!sessionId.empty())
        event["sessionId"] = sessionId;
    dispatch(event);
}

void FakeBrowser::stopHolding()
{
    // Events that the deliveries set off go at once too.
    {
        std::lock_guard lock(mutex);
        holding = false;
    }
    // With A and B held, an event C that A sets off goes at once, so the app sees A, C, B.
    deliver();
}

// Takes the lock anew for each event and lets it go before dispatch, so other threads can send
// commands in between. Events queued during a delivery count too, and the result is smaller than
// count when the queue runs empty.
size_t FakeBrowser::deliver(size_t count)
{
    size_t delivered = 0;
    for (; delivered < count; ++delivered) {
        JSON event;
        {
            std::lock_guard lock(mutex);
            if (held.empty())
                break;
            event = std::move(held.front());
            held.pop_front();
        }
        dispatch(event);
    }
    return delivered;
}

std::vector<std::string> FakeBrowser::heldEvents()
{
    std::lock_guard lock(mutex);
    std::vector<std::string> methods;
    for (const JSON& event : held)
        methods.push_back(event.value("method", ""));
    return methods;
}

void FakeBrowser::waitUntilSent(const std::string& method)
{
    std::unique_lock lock(mutex);
    // Returns at once when such a command has already gone out since the holding began. The wait
    // gives up the lock, which lets the sending thread record its command.
    sentChanged.wait(lock, [&] {
        return std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(sentBeforeHolding), sent.end(), [&](const cdp::Command& command) { return command.method == method; });
    });
}

void FakeBrowser::atMoment(std::function<bool()> come, std::function<void()> step)
{
    std::lock_guard lock(momentMutex);
    moment = std::move(come);
    momentStep = std::move(step);
}

// Runs on whichever thread changed the model. The condition is copied under the lock but asked
// without it, so two threads may both find it true; the second look at moment lets just one of
// them take the step.
void FakeBrowser::reachMoment()
{
    std::function<bool()> come;
    {
        std::lock_guard lock(momentMutex);
        come = moment;
    }
    // Asked with no lock of the fake's held: it reads the model.
    if (!come || !come())
        return;
    std::function<void()> step;
    {
        std::lock_guard lock(momentMutex);
        if (!moment)
            return; // another thread took the step meanwhile
        // Cleared before the step runs, so that changes the step itself makes to the model do not
        // set it off again.
        moment = nullptr;
        step = std::exchange(momentStep, nullptr);
    }
    step();
}

void FakeBrowser::beforeSending(const std::string& method, std::function<void()> step)
{
    // There is one step for each method; setting another replaces one that has not run yet.
    std::lock_guard lock(mutex);
    stepsBeforeSending[method] = std::move(step);
}

void FakeBrowser::stepBeforeSending(const std::string& method)
{
    std::function<void()> step;
    {
        std::lock_guard lock(mutex);
        auto found = stepsBeforeSending.find(method);
        if (found == stepsBeforeSending.end())
            return;
        // Taken out of the map before it runs, so a step that sends the same method does not start
        // itself again.
        step = std::move(found->second);
        stepsBeforeSending.erase(found);
    }
    step();
}

std::string FakeBrowser::openTarget(const std::string& url, const std::string& openerId, const std::string& browserContextId)
{
    std::lock_guard lock(mutex);
    // Targets, sessions, loaders, browser contexts and script contexts share this counter, so
    // numbers can skip: after T1, a new context is C2 and the next target T3.
    int number = ++lastNumber;
    Target target {"T" + std::to_string(number), "S" + std::to_string(number), browserContextId, {url}, 0};
    // Stored before the events go out, because the app may answer them with commands for the new
    // session, which are looked up here.
    targets[target.targetId] = target;
    // Looking up a title this way adds an empty one for an unknown address.
    JSON info = {{"targetId", target.targetId}, {"type", "page"}, {"url", url}, {"title", titles[url]}, {"attached", true}};
    if (!openerId.empty())
        info["openerId"] = openerId;
    if (!browserContextId.empty())
        info["browserContextId"] = browserContextId;
    emit("Target.targetCreated", {{"targetInfo", info}});
    emit("Target.attachedToTarget", {{"sessionId", target.sessionId}, {"targetInfo", info}, {"waitingForDebugger", true}});
    return target.targetId;
}

// Tells the app of a load but leaves the target's history alone: callers set the history and
// current entry first. The target must exist, as at() throws otherwise.
void FakeBrowser::load(const std::string& targetId, const std::string& url)
{
    std::lock_guard lock(mutex);
    Target& target = targets.at(targetId);
    emit("Page.frameStartedLoading", {{"frameId", targetId}}, target.sessionId);
    // The page's main frame has the target's own ID, and a fresh loader ID marks a new document
    // even when the address stays the same.
    emit("Page.frameNavigated", {{"frame", {{"id", targetId}, {"url", url}, {"loaderId", "L" + std::to_string(++lastNumber)}}}}, target.sessionId);
    emit("Target.targetInfoChanged", {{"targetInfo", {{"targetId", targetId}, {"type", "page"}, {"url", url}, {"title", titles[url]}}}});
    emit("Page.frameStoppedLoading", {{"frameId", targetId}}, target.sessionId);
}

void FakeBrowser::openDialog(const std::string& targetId, const std::string& type, const std::string& message, const std::string& defaultPrompt)
{
    emit("Page.javascriptDialogOpening", {{"url", targets.at(targetId).url()}, {"frameId", targetId}, {"message", message}, {"type", type}, {"hasBrowserHandler", false}, {"defaultPrompt", defaultPrompt}}, targets.at(targetId).sessionId);
}

std::vector<cdp::Command> FakeBrowser::sentWith(const std::string& method) const
{
    std::lock_guard lock(mutex);
    std::vector<cdp::Command> found;
    for (const cdp::Command& command : sent) {
        if (command.method == method)
            found.push_back(command);
    }
    return found;
}

std::vector<cdp::Command> FakeBrowser::takeSent()
{
    std::lock_guard lock(mutex);
    // Also empties what sentWith searches, so a test can look at the commands of one step alone.
    return std::exchange(sent, {});
}

JSON FakeBrowser::call(const std::string& tool, const JSON& arguments)
{
    return answerToolCall(app, tool, arguments);
}

FakeBrowser::Target& FakeBrowser::targetOfSession(const std::string& sessionId)
{
    for (auto& [targetId, target] : targets) {
        if (target.sessionId == sessionId)
            return target;
    }
    // A command for a page that has closed meanwhile gets the refusal the app would see from the
    // browser, not a failure of the fake.
    throw cdp::Error(cdp::Failure::refused, "No session with given id", sessionId);
}

JSON FakeBrowser::call(const cdp::Command& command, cdp::Deadline)
{
    if (inEventHandler)
        ADD_FAILURE() << "the event handler called " << command.method << " and would wait on the thread that reads the answer";
    // Runs before the lock is taken, so the step may wait for other threads that use the fake.
    stepBeforeSending(command.method);
    std::lock_guard lock(mutex);
    // As the connection does: a page with a dialog open answers only the
    // call that settles it, and even that one when the page opened the next
    // dialog meanwhile, as the browser answers it.
    bool settles = command.method == "Page.handleJavaScriptDialog";
    // Asked before the command is recorded, so a call refused here does not show up in sent.
    if (!settles && !command.sessionId.empty() && browser.model.sessionHeldByDialog(command.sessionId))
        throw cdp::Error(cdp::Failure::heldByDialog, "a dialog in the page holds up " + command.method, command.sessionId);
    sent.push_back(command);
    sentChanged.notify_all();
    // A mark may be left from a dialog that opened when no call was under way; without clearing
    // it, this call would end for that old dialog.
    sessionsEndedByDialog.erase(command.sessionId);
    JSON result = answer(command);
    // Answering may itself open a dialog, and endCallsOf then marks the session. The command stays
    // in sent, but its answer is dropped for the error. The mark is erased first in the condition,
    // so it goes even when the call settles a dialog.
    if (sessionsEndedByDialog.erase(command.sessionId) && !settles)
        throw cdp::Error(cdp::Failure::heldByDialog, "a dialog in the page holds up " + command.method, command.sessionId);
    return result;
}

void FakeBrowser::post(const cdp::Command& command)
{
    // Unlike call, a post is not checked against an open dialog, so it is recorded and carried out
    // even while one holds the page.
    stepBeforeSending(command.method);
    std::lock_guard lock(mutex);
    sent.push_back(command);
    sentChanged.notify_all();
    // Carried out as a call is; nobody reads the answer, or the error.
    try {
        answer(command);
    } catch (const cdp::Error&) {
    }
}

void FakeBrowser::endCallsOf(const std::string& sessionId, cdp::Failure failure)
{
    // A call under way in a page that crashes or closes is answered all the same.
    if (failure != cdp::Failure::heldByDialog)
        return;
    // When the dialog opens inside an answer, this thread already has the lock through call, which
    // finds the mark once the answer returns.
    std::lock_guard lock(mutex);
    sessionsEndedByDialog.insert(sessionId);
}

// Chromium's ways, as far as the app relies on them.
JSON FakeBrowser::answer(const cdp::Command& command)
{
    // A test's responder replaces the built-in reply whole, including its events and changes to
    // the targets. It runs with the lock held, so one that blocks keeps other threads' commands
    // waiting.
    if (auto responder = responders.find(command.method); responder != responders.end())
        return responder->second(command);
    const JSON& params = command.params;
    const std::string& method = command.method;
    if (method == "Target.createTarget") {
        std::string url = params.value("url", "about:blank");
        // A script address runs in the page's first document, which stays,
        // told as "".
        bool firstDocument = url.starts_with("javascript:");
        std::string targetId = openTarget(firstDocument ? "" : url, {}, params.value("browserContextId", ""));
        // A target made with an address other than the blank page loads it
        // (unless the app closed it at once).
        if (url != "about:blank" && !firstDocument && targets.contains(targetId))
            load(targetId, url);
        return {{"targetId", targetId}};
    }
    if (method == "Target.closeTarget") {
        std::string targetId = params.value("targetId", "");
        // Removed before the event goes out, so that anything the app asks in reply no longer
        // finds the page. An unknown ID is answered with success as well.
        targets.erase(targetId);
        emit("Target.targetDestroyed", {{"targetId", targetId}});
        return {{"success", true}};
    }
    if (method == "Target.getTargets") {
        JSON infos = JSON::array();
        for (auto& [targetId, target] : targets)
            infos.push_back({{"targetId", targetId}, {"type", "page"}, {"url", target.url()}, {"title", titles[target.url()]}, {"attached", true}});
        return {{"targetInfos", infos}};
    }
    if (method == "Target.createBrowserContext")
        return {{"browserContextId", "C" + std::to_string(++lastNumber)}};
    if (method == "Page.navigate") {
        Target& target = targetOfSession(command.sessionId);
        std::string url = params.value("url", "");
        // Navigating drops the entries ahead of the current one: from a, b, c with a current,
        // going to d leaves a, d with index 1. With only the empty first document there, that is
        // popped and d gets index 0.
        target.history.resize(target.current + 1);
        // A load from the first document replaces it in the history.
        if (target.url().empty())
            target.history.pop_back();
        target.history.push_back(url);
        target.current = target.history.size() - 1;
        load(target.targetId, url);
        return {{"frameId", target.targetId}, {"loaderId", "L" + std::to_string(++lastNumber)}};
    }
    if (method == "Page.getNavigationHistory") {
        Target& target = targetOfSession(command.sessionId);
        JSON entries = JSON::array();
        // Entry IDs are the index plus one, and navigateToHistoryEntry takes one off again: entry
        // 2 is index 1.
        for (size_t index = 0; index < target.history.size(); ++index)
            entries.push_back({{"id", index + 1}, {"url", target.history[index]}, {"title", titles[target.history[index]]}});
        return {{"currentIndex", target.current}, {"entries", entries}};
    }
    if (method == "Page.navigateToHistoryEntry") {
        Target& target = targetOfSession(command.sessionId);
        // Only the current index moves, so entries ahead of it stay and going forward remains
        // possible.
        target.current = params.value("entryId", 1) - 1;
        load(target.targetId, target.url());
        return JSON::object();
    }
    if (method == "Page.reload") {
        Target& target = targetOfSession(command.sessionId);
        load(target.targetId, target.url());
        return JSON::object();
    }
    if (method == "Page.createIsolatedWorld")
        return {{"executionContextId", ++lastNumber}};
    // Only this exact script gets a page state, a list of ready state, address and title in the
    // order the app reads them; the state is "complete" even while load events are held. Other
    // expressions fall through to the empty answer unless a responder takes them.
    if (method == "Runtime.evaluate" && params.value("expression", "") == pageStateScript()) {
        Target& target = targetOfSession(command.sessionId);
        return {{"result", {{"type", "object"}, {"value", {"complete", target.url(), titles[target.url()]}}}}};
    }
    // Commands not handled above succeed with an empty object, so a test that needs a real value
    // from one has to set a responder.
    return JSON::object();
}
