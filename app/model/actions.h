// What an agent's action in a page set off: a navigation (and its load), a
// page it opened, a dialog. The app notes the page's counts just before the
// action (watchPage) and, once the action's input has been carried out, waits
// a moment for the browser's events of what followed (settle); a navigation
// is then followed to its load, within the load budget. In a page that stays,
// the animations the action began (a dialog fading in) are let finish first,
// for about a second at most, so that the agent's next look sees the page at
// rest; what the page does once they end (leaving, a dialog) is told too.
#pragma once

#include "app/model/browser.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

struct PageWatch {
    std::string pageId;
    uint64_t loadsStarted = 0;
    uint64_t navigations = 0;
    uint64_t lastRefusalNumber = 0; // an opening the agent's rules refused is a reaction too
    std::set<std::string> pagesBefore;
    std::chrono::system_clock::time_point actedAt; // the page's Date shares this clock
};

PageWatch watchPage(Browser& browser, const PageRecord& page);

struct Consequences {
    std::string pageId;
    bool navigated = false; // a new document, or a move within this one
    bool loading = false;   // still loading when the budget ran out
    bool closed = false;    // the page itself went away
    bool crashed = false;   // its renderer went away: the page object says so
    std::optional<std::string> newPageId; // a page the action opened
    std::optional<Dialog> dialog;
};

// How long the browser may take to tell of a navigation or a page that an
// action has set off: its events follow the input's answer within moments.
// A pointer's click or a key may well navigate, so it is waited for; typing
// and setting values rarely do, so only what has already begun is followed.
constexpr double pointerReactionSeconds = 0.08;
constexpr double quietReactionSeconds = 0;
// The longest an answer waits for the animations an action began.
constexpr double restSeconds = 1;

// Waits for what the action set off, for up to reactionSeconds for it to
// begin; loadDeadline bounds the wait for a load.
Consequences settle(Browser& browser, const PageWatch& watch, double reactionSeconds, cdp::Deadline loadDeadline);

// The answer's members for them: "navigated": true with the "page" (and
// "loading": true when it still loads), "newPage", "dialog".

// Watches the page, carries out the action (its input held up by a dialog
// that it opened counts as done) and settles.
Consequences carryOut(Browser& browser, const PageRecord& page, const std::function<void()>& action, cdp::Deadline loadDeadline, double reactionSeconds = pointerReactionSeconds);
