// Loading addresses in a page, moving through its history, and waiting for a
// load to finish: the wait wakes on the browser's own loading events.
#pragma once

#include "app/model/browser.h"

#include <string>

// The address a person means: as typed when it has a scheme, otherwise with
// "https://" in front ("example.com/a" → "https://example.com/a").
std::string addressFromUserInput(const std::string& text);

// The UTF-8 bytes with everything but unreserved characters as %XX.
std::string percentEncoded(const std::string& text);

// A file:// address for an absolute path.
std::string fileAddress(const std::string& path);

// The search address with every "%s" replaced by the encoded query (the query
// appended when there is no "%s").
std::string searchAddressFor(const std::string& searchAddress, const std::string& query);

// Starts loading the address in the page; throws ToolError when the
// browser refuses it or it cannot be loaded. Returns once the server has
// answered and the page has started to load the answer, or at the deadline
// (at the latest a few seconds on) while a slow server keeps it loading.
void navigate(Browser& browser, const PageRecord& page, const std::string& address, cdp::Deadline deadline = cdp::Clock::time_point::max());

// Goes the steps back (negative) or forward in the page's history and waits
// until the page has left for that entry (not for its load); false when there
// is no such entry.
bool goThroughHistory(Browser& browser, const PageRecord& page, int step, cdp::Deadline deadline);
// How long a step through the history may take before the tools give up.
constexpr double historyMoveSeconds = 5;

void reload(Browser& browser, const PageRecord& page);
// Stops loading and waits a moment for the browser to say so.
void stopLoading(Browser& browser, const PageRecord& page);

enum class LoadOutcome {
    loaded,
    stillLoading, // the deadline came first
    dialogOpened, // a dialog holds the page up; it answers nothing until it is settled
    closed,
    crashed, // the page's renderer went away
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::stillLoading;
    std::string url;
    std::string title;
};

// Waits until the page has finished loading: no load under way and its
// document complete. An empty page ID means whichever page is focused at
// each look (the terminal's wait).
LoadResult waitForLoad(Browser& browser, const std::string& pageId, cdp::Deadline deadline);
