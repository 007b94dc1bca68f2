// Loading addresses in a page and waiting for the load to finish.
#pragma once

#include "app/browser.h"

#include <chrono>
#include <optional>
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

// Starts loading the address in the page; throws DevToolsError when the
// browser refuses it or it cannot be loaded. Returns once the page has
// started to load (or after a few seconds when the server is slow to answer).
void navigate(Browser& browser, const std::string& session, const std::string& address);

struct PageState {
    std::string url;
    std::string title;
};

// Waits until the target's page has finished loading: no load under way and
// the document complete. An empty target means whichever tab is active at
// each look. Nothing when the deadline passes first.
std::optional<PageState> waitForLoad(Browser& browser, const std::string& target, std::chrono::steady_clock::time_point deadline);
