// Browsing history: the app records a visit for every committed top-level
// navigation of a page that is not incognito, and the agent tools read and
// delete it. A history entry is {"url", "title", "lastVisited" (ISO-8601,
// UTC), "visitCount"}: one per address, however often it was visited.
// Failures answer {"error": …}.
#pragma once

#include "app/store/storetime.h"
#include "app/store/store.h"

#include <optional>
#include <string>

// A visit to the address at that time; a title, when given, becomes the
// entry's title (a visit without one keeps the title the entry had).
// → {"ok":true}, or {"error": …} for the app's log.
platform::JSON recordVisit(Store& store, const std::string& url, StoreTime time, const std::optional<std::string>& title = std::nullopt);

// The page at the address got its title after its visit was recorded.
platform::JSON setTitle(Store& store, const std::string& url, const std::string& title);

// {limit? (20)} → {"ok":true,"entries":[…]}, most recently visited first.
platform::JSON getRecentHistory(Store& store, const platform::JSON& arguments);

// {query, limit? (20)} → {"ok":true,"entries":[…]}: as people type, every
// word must match the start of a word of the title or address, in any order,
// with one typo forgiven per word; best matches first, then the pages
// visited most and most lately (judged against now).
platform::JSON searchHistory(Store& store, const platform::JSON& arguments, StoreTime now = currentStoreTime());

// {url} → {"ok":true,"deleted":VISITS}
platform::JSON deleteHistoryURL(Store& store, const platform::JSON& arguments);

// {start?, end?}: both inclusive; a missing end is now, a missing start the
// beginning, and one of them must be given. → {"ok":true,"deleted":VISITS}
platform::JSON deleteHistoryRange(Store& store, const platform::JSON& arguments, StoreTime now = currentStoreTime());
