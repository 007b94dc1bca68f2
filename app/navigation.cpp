/*
 * Turns what a person types into an address, loads it in a page and waits for the load to end.
 * Loading takes two steps: navigate returns once the browser has answered or its time is up, and
 * waitForLoad then polls until the page is complete or the deadline passes. The text helpers build
 * addresses out of plain strings and share one percent encoder.
 */
#include "app/navigation.h"

#include "app/evaluate.h"
#include "app/pagescripts.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <thread>

using platform::JSON;

namespace {

constexpr double navigationAnswerSeconds = 10;
constexpr auto loadPollInterval = std::chrono::milliseconds(50);

bool hasScheme(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t index = 1; index < colon; ++index) {
        char character = text[index];
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' && character != '-' && character != '.')
            return false;
    }
    std::string scheme = text.substr(0, colon);
    for (char& character : scheme)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    // "localhost:8080" has the shape of a scheme but is a host and port.
    return text.compare(colon, 3, "://") == 0 || scheme == "about" || scheme == "data" || scheme == "javascript"
        || scheme == "blob" || scheme == "mailto" || scheme == "file" || scheme == "view-source" || scheme == "chrome";
}

// No result means "not yet", not failure. The loading check comes first, because the old document
// can still report itself complete while a new one is on its way.
std::optional<PageState> completedPageState(Browser& browser, const std::string& target, double timeoutSeconds)
{
    if (isLoading(browser, target))
        return std::nullopt;
    try {
        JSON state = evaluateValue(browser, sessionFor(browser, target), pageStateScript(), timeoutSeconds);
        if (state.is_array() && state.size() == 3 && state[0] == "complete")
            return PageState {state[1].get<std::string>(), state[2].get<std::string>()};
    } catch (const DevToolsError&) {
        // Between two documents there may be nothing to evaluate in; look again.
    }
    return std::nullopt;
}

double secondsUntil(std::chrono::steady_clock::time_point deadline)
{
    double seconds = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    // The floor leaves the script time to answer near the deadline: with 0.1 seconds left it still
    // gets 0.5, so a wait can run slightly past its deadline.
    return std::max(seconds, 0.5);
}

} // namespace

std::string addressFromUserInput(const std::string& text)
{
    std::string address = platform::trimmingWhitespace(text);
    if (address.empty() || hasScheme(address))
        return address;
    return "https://" + address;
}

std::string percentEncoded(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Bytes are taken as unsigned so that the shift gives a digit index from 0 to 15. A space,
    // byte 0x20, becomes "%20", and a two-byte letter becomes two such groups.
    for (unsigned char byte : text) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        }
    }
    return encoded;
}

std::string fileAddress(const std::string& path)
{
    std::string address = "file://";
    size_t start = 0;
    // Encodes the pieces between slashes and puts the slashes back as they are: "/a b/c" gives an
    // empty piece, "a b" and "c", which end up as "/a%20b/c".
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        address += percentEncoded(path.substr(start, slash - start)) + "/";
    return address + percentEncoded(path.substr(start));
}

std::string searchAddressFor(const std::string& searchAddress, const std::string& query)
{
    std::string encoded = percentEncoded(query);
    if (searchAddress.find("%s") == std::string::npos)
        return searchAddress + encoded;
    std::string address;
    for (size_t index = 0; index < searchAddress.size(); ++index) {
        if (searchAddress.compare(index, 2, "%s") == 0) {
            address += encoded;
            // Skips the "s" as well. The inserted query is not scanned again, so nothing in it can
            // be taken for a placeholder.
            ++index;
        } else {
            address += searchAddress[index];
        }
    }
    return address;
}

void navigate(Browser& browser, const std::string& session, const std::string& address)
{
    JSON navigation;
    try {
        navigation = browser.devtools->call("Page.navigate", {{"url", address}}, session, navigationAnswerSeconds);
    } catch (const DevToolsError& error) {
        if (error.timedOut)
            return; // a slow server: the page goes on loading
        throw DevToolsError("could not open " + address + ": " + error.what());
    }
    // The call can succeed and still carry the load's failure in its answer, so both ways of
    // failing are checked.
    std::string failure = navigation.value("errorText", "");
    // An aborted navigation is a download or an empty answer: nothing failed.
    if (!failure.empty() && failure != "net::ERR_ABORTED")
        throw DevToolsError("could not open " + address + ": " + failure);
}

std::optional<PageState> waitForLoad(Browser& browser, const std::string& target, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Looked up again on each round, so an empty target follows the person to another tab.
        std::string watched = target.empty() ? activeTab(browser) : target;
        if (std::optional<PageState> state = completedPageState(browser, watched, secondsUntil(deadline)))
            return state;
        // Checked after the look, so a deadline that has already passed still allows one.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(loadPollInterval);
    }
}
