// The requests that move between pages and tabs: open, search, back, forward,
// reload, new, close, focus, switch, tabs and wait.
#include "app/answers.h"
#include "app/navigation.h"
#include "app/requesthandlers.h"
#include "app/settings.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>

using platform::JSON;

namespace {

// Bounds how long answerClose waits for the closed tab to leave the list.
constexpr double tabChangeWaitSeconds = 5;
// One week; the cap keeps a huge number of seconds from overflowing the clock's integer ticks when
// the deadline is computed.
constexpr double longestWaitSeconds = 7 * 24 * 3600;

// A new blank tab at the end of the tab strip.
std::string createTab(Browser& browser)
{
    JSON created = browser.devtools->call("Target.createTarget", {{"url", "about:blank"}});
    std::string target = created.value("targetId", "");
    // Registered from the call's own answer, so callers can activate the tab or open a session for
    // it at once.
    addTab(browser, target);
    return target;
}

std::string goThroughHistory(AppContext& app, int step)
{
    std::string session = sessionFor(app.browser, activeTab(app.browser));
    JSON history = app.browser.devtools->call("Page.getNavigationHistory", JSON::object(), session);
    // With three entries and currentIndex 2, a step of +1 gives 3, which is past the end and is
    // refused; from index 0, a step of -1 gives -1 and is refused too.
    int wanted = history.value("currentIndex", 0) + step;
    JSON entries = history.value("entries", JSON::array());
    if (wanted < 0 || wanted >= static_cast<int>(entries.size()))
        return errorAnswer(step < 0 ? "there is no earlier page in this tab's history" : "there is no later page in this tab's history");
    // The browser wants the entry's own id, which is not its position in the list.
    app.browser.devtools->call("Page.navigateToHistoryEntry", {{"entryId", entries[wanted]["id"]}}, session);
    return okAnswer();
}

// The whole text must be a number: "2.5" is read, while "5s", " 5" and an empty text give nothing.
// The sign and size are left to the caller.
std::optional<double> seconds(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string answerOpen(AppContext& app, const std::string& argument)
{
    bool inNewTab = argument.starts_with("--new ");
    std::string address = addressFromUserInput(inNewTab ? argument.substr(6) : argument);
    // Checked before any tab is created, so a refused request leaves no blank tab behind.
    if (address.empty())
        return errorAnswer("open needs an address");
    if (inNewTab) {
        std::string target = createTab(app.browser);
        activateTab(app.browser, target);
        navigate(app.browser, sessionFor(app.browser, target), address);
    } else {
        navigate(app.browser, sessionFor(app.browser, activeTab(app.browser)), address);
    }
    return okAnswer();
}

std::string answerSearch(AppContext& app, const std::string& argument)
{
    if (argument.empty())
        return errorAnswer("search needs a query");
    // Settings are read for each search rather than held by this handler.
    AppSettings settings = readSettings(settingsPath(app.supportDirectory));
    navigate(app.browser, sessionFor(app.browser, activeTab(app.browser)), searchAddressFor(settings.searchAddress, argument));
    return okAnswer();
}

std::string answerBack(AppContext& app, const std::string&)
{
    return goThroughHistory(app, -1);
}

std::string answerForward(AppContext& app, const std::string&)
{
    return goThroughHistory(app, +1);
}

// Answers ok without waiting for the page to load; answerWait is the request that does so.
std::string answerReload(AppContext& app, const std::string&)
{
    app.browser.devtools->call("Page.reload", JSON::object(), sessionFor(app.browser, activeTab(app.browser)));
    return okAnswer();
}

std::string answerNew(AppContext& app, const std::string&)
{
    activateTab(app.browser, createTab(app.browser));
    return okAnswer();
}

std::string answerClose(AppContext& app, const std::string&)
{
    Browser& browser = app.browser;
    // Fixed before a blank tab may be added, so every later step means the same tab.
    std::string closing = activeTab(browser);
    // The last tab closed leaves a blank one, so the window stays.
    if (tabOrder(browser).size() == 1)
        createTab(browser);
    browser.devtools->call("Target.closeTarget", {{"targetId", closing}});
    // The tab leaves the list with its event; the next request must not find it active.
    std::string successor;
    {
        // The wait releases the mutex while it sleeps, so the list can change meanwhile. Its
        // result is not checked: after five seconds the request goes on with whatever tab is then
        // active.
        std::unique_lock lock(browser.mutex);
        browser.changed.wait_for(lock, std::chrono::duration<double>(tabChangeWaitSeconds), [&] {
            return std::find(browser.tabs.begin(), browser.tabs.end(), closing) == browser.tabs.end();
        });
        // Copied under the mutex; the block then ends, so the mutex is not held during
        // activateTab.
        successor = browser.activeTab;
    }
    // The active tab can still be the closing one if the wait ran out, and can be empty if there
    // is none; in both cases nothing is activated.
    if (!successor.empty() && successor != closing)
        activateTab(browser, successor);
    return okAnswer();
}

std::string answerFocus(AppContext& app, const std::string&)
{
    bringWindowForward(app.browser, activeTab(app.browser));
    return okAnswer();
}

std::string answerSwitch(AppContext& app, const std::string& argument)
{
    std::optional<int64_t> index = platform::signedInteger64(argument);
    if (!index)
        return errorAnswer("switch needs a tab index (1-based), not '" + argument + "'");
    std::vector<std::string> tabs = tabOrder(app.browser);
    // Indexes start at 1, so with three tabs 3 picks tabs[2], while 0 and 4 are refused. The check
    // must come before the cast to an unsigned index below.
    if (*index < 1 || *index > static_cast<int64_t>(tabs.size()))
        return errorAnswer("no tab at index " + argument + ": there " + (tabs.size() == 1 ? "is 1 tab" : "are " + std::to_string(tabs.size()) + " tabs"));
    activateTab(app.browser, tabs[static_cast<size_t>(*index - 1)]);
    return okAnswer();
}

// Joins two sources: tabOrder decides which tabs are listed and in what order, and the browser's
// target list supplies titles and addresses. Targets that are not in the tab order are left out.
std::string answerTabs(AppContext& app, const std::string&)
{
    JSON targets = app.browser.devtools->call("Target.getTargets");
    std::map<std::string, JSON> infoByTarget;
    for (const JSON& info : targets.value("targetInfos", JSON::array()))
        infoByTarget[info.value("targetId", "")] = info;
    std::vector<std::string> tabs = tabOrder(app.browser);
    std::string active = activeTab(app.browser);
    JSON list = JSON::array();
    for (const std::string& target : tabs) {
        auto info = infoByTarget.find(target);
        if (info == infoByTarget.end())
            continue; // closed just now
        list.push_back({
            {"index", list.size() + 1},
            {"title", info->second.value("title", "")},
            {"url", info->second.value("url", "")},
            {"active", target == active},
        });
    }
    return jsonAnswer({{"tabs", list}});
}

std::string answerWait(AppContext& app, const std::string& argument)
{
    std::optional<double> waitSeconds = seconds(argument);
    if (!waitSeconds)
        return errorAnswer("wait needs seconds, not '" + argument + "'");
    // Negative seconds become 0 and anything above a week becomes a week. The steady clock keeps
    // the deadline unaffected by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::clamp(*waitSeconds, 0.0, longestWaitSeconds)));
    std::optional<PageState> state = waitForLoad(app.browser, {}, deadline);
    if (!state)
        return errorAnswer("timeout waiting for page load");
    return jsonAnswer({{"ok", true}, {"url", state->url}, {"title", state->title}});
}
