// The verbs that move between pages and tabs: open, search, back, forward,
// reload, new, close, focus, switch, tabs and wait.
#include "app/model/navigation.h"
#include "app/model/tabs.h"
#include "app/settings.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

using platform::JSON;

namespace {

// One week, 604800 seconds: the most that answerWait will wait, whatever number it is given.
constexpr double longestWaitSeconds = 7 * 24 * 3600;

// The tabs as the person sees them: the shown pages of the focused window.
std::vector<Page> tabsOfFocusedWindow(Browser& browser)
{
    // answerTabs numbers this list and answerSwitch picks from it, so both must go on using the
    // same filter and order for the indexes to agree.
    std::string windowId = windowOrFocused(browser, std::nullopt);
    std::vector<Page> tabs;
    for (const Page& page : listPages(browser)) {
        if (page.windowId == windowId && !page.hidden)
            tabs.push_back(page);
    }
    return tabs;
}

// Shares its name with the model's function, which it calls; the first argument, AppContext or
// Browser, tells them apart. A false result means there is no entry in that direction, and the
// sign of step picks the message.
std::string goThroughHistory(AppContext& app, int step)
{
    if (!goThroughHistory(app.browser, pageThePersonTakes(app.browser), step, cdp::after(historyMoveSeconds)))
        return errorAnswer(step < 0 ? "there is no earlier page in this tab's history" : "there is no later page in this tab's history");
    return okAnswer();
}

// Sets only the window and leaves the rest of the request at its defaults. It loads nothing
// itself: answerOpen navigates the page afterwards, answerNew leaves it as it is.
PageRecord newTab(Browser& browser)
{
    return openPage(browser, {windowOrFocused(browser, std::nullopt)});
}

std::optional<double> seconds(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "2.5" gives 2.5, while "5s" stops at the "s" and is
    // refused, as are a leading space or plus sign.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string answerOpen(AppContext& app, const std::string& argument)
{
    // The prefix counts only with its space, which makes six characters: "--new example.com"
    // leaves "example.com".
    bool inNewTab = argument.starts_with("--new ");
    std::string address = addressFromUserInput(inNewTab ? argument.substr(6) : argument);
    // Checked before newTab runs, so a missing address does not leave an empty tab behind.
    if (address.empty())
        return errorAnswer("open needs an address");
    navigate(app.browser, inNewTab ? newTab(app.browser) : pageThePersonTakes(app.browser), address);
    return okAnswer();
}

std::string answerSearch(AppContext& app, const std::string& argument)
{
    if (argument.empty())
        return errorAnswer("search needs a query");
    // Settings are read for each search, so a changed search address applies from the next one.
    AppSettings settings = readSettings(settingsPath(app.supportDirectory));
    navigate(app.browser, pageThePersonTakes(app.browser), searchAddressFor(settings.searchAddress, argument));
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

std::string answerReload(AppContext& app, const std::string&)
{
    reload(app.browser, pageThePersonTakes(app.browser));
    return okAnswer();
}

std::string answerNew(AppContext& app, const std::string&)
{
    newTab(app.browser);
    return okAnswer();
}

std::string answerClose(AppContext& app, const std::string&)
{
    Browser& browser = app.browser;
    // The last tab closed leaves a blank one, so the window stays.
    closePage(browser, focusedPage(browser).pageId, "about:blank");
    // Asked only after the close, so it names the page that the model now has in focus; if there
    // is none, nothing is activated.
    if (std::optional<std::string> successor = browser.model.focusedPageId())
        activatePage(browser, *successor, false);
    return okAnswer();
}

std::string answerFocus(AppContext& app, const std::string&)
{
    activatePage(app.browser, focusedPage(app.browser).pageId, true);
    return okAnswer();
}

std::string answerSwitch(AppContext& app, const std::string& argument)
{
    std::optional<int64_t> index = platform::signedInteger64(argument);
    if (!index)
        return errorAnswer("switch needs a tab index (1-based), not '" + argument + "'");
    std::vector<Page> tabs = tabsOfFocusedWindow(app.browser);
    // The comparison is made in 64 bits before any narrowing, so zero, negative and huge numbers
    // are refused here. With 3 tabs, "3" passes and selects tabs[2], and "4" is an error.
    if (*index < 1 || *index > static_cast<int64_t>(tabs.size()))
        return errorAnswer("no tab at index " + argument + ": there " + (tabs.size() == 1 ? "is 1 tab" : "are " + std::to_string(tabs.size()) + " tabs"));
    activatePage(app.browser, tabs[static_cast<size_t>(*index - 1)].pageId, false);
    return okAnswer();
}

std::string answerTabs(AppContext& app, const std::string&)
{
    JSON list = JSON::array();
    for (const Page& tab : tabsOfFocusedWindow(app.browser)) {
        // The size is read before the entry is added, so the first tab gets index 1, as
        // answerSwitch expects.
        list.push_back({
            {"index", list.size() + 1},
            {"title", tab.title},
            {"url", tab.url},
            {"active", tab.active},
        });
    }
    return jsonAnswer({{"tabs", list}});
}

std::string answerWait(AppContext& app, const std::string& argument)
{
    std::optional<double> waitSeconds = seconds(argument);
    if (!waitSeconds)
        return errorAnswer("wait needs seconds, not '" + argument + "'");
    // A number out of range is brought to the nearest limit, not refused: "-5" waits 0 seconds,
    // and "1000000" waits 604800.
    LoadResult load = waitForLoad(app.browser, {}, cdp::after(std::clamp(*waitSeconds, 0.0, longestWaitSeconds)));
    // A crash gets its own answer because waiting longer would not help; the page needs a new
    // address or closing.
    if (load.outcome == LoadOutcome::crashed)
        return errorAnswer("the page has crashed; open an address in it again, or close it");
    if (load.outcome != LoadOutcome::loaded)
        return errorAnswer("timeout waiting for page load");
    return jsonAnswer({{"ok", true}, {"url", load.url}, {"title", load.title}});
}
