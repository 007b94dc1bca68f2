/*
 * Turns text into addresses and moves a page by browser commands: to an address, through its
 * history, a reload or a stop. Opening an address and stepping through the history both go the
 * same way: openingRefusal judges the address, prepareOpening runs, and only then is the command
 * sent. What ties the operations to the wait is the loading flag in the model. navigate and reload
 * set it before their command and take it back when no load will follow, and waitForLoad asks the
 * document for its state only while the flag is clear.
 */
#include "app/model/navigation.h"

#include "app/cdp/page.h"
#include "app/model/confinement.h"
#include "app/model/evaluation.h"
#include "app/model/pagescripts.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <optional>

using platform::JSON;

namespace {

// Caps the wait for the navigate command's answer, since navigate's default deadline has no end.
// Running into it is no failure: the page is left loading.
constexpr double navigationAnswerSeconds = 10;
constexpr double stopWaitSeconds = 2;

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

// The document's state as the page itself tells it; nothing while there is
// no document to ask (between two documents).
std::optional<LoadResult> documentState(Browser& browser, const PageRecord& page, cdp::Deadline deadline)
{
    // The script answers with three values: the ready state, the address and the title. Any other
    // shape counts as no answer, and waitForLoad then looks again after the next change.
    try {
        JSON state = evaluateValue(browser, sessionOf(browser, page.pageId), pageStateScript(), deadline);
        if (state.is_array() && state.size() == 3 && state[1].is_string() && state[2].is_string()) {
            LoadOutcome outcome = state[0] == "complete" ? LoadOutcome::loaded : LoadOutcome::stillLoading;
            return LoadResult {outcome, state[1].get<std::string>(), state[2].get<std::string>()};
        }
    } catch (const cdp::Error& error) {
        // A page held by a dialog cannot run the script, so the address and title come from the
        // caller's record.
        if (error.failure == cdp::Failure::heldByDialog)
            return LoadResult {LoadOutcome::dialogOpened, page.url, page.title};
        // This failure ends waitForLoad by exception. Other browser errors, timeouts among them,
        // and ToolErrors only mean that there is no state yet.
        if (error.failure == cdp::Failure::closed)
            throw;
    } catch (const ToolError&) {
    }
    return std::nullopt;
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
    // The bytes must be unsigned: a negative char would be out of range for isalnum and would
    // index before the start of digits.
    for (unsigned char byte : text) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<char>(byte);
        } else {
            // The high four bits come first, then the low four: a space (0x20) becomes "%20", and
            // "é" (bytes C3 A9) becomes "%C3%A9".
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
            // Steps over the "s" as well; the loop's own increment passes the "%".
            ++index;
        } else {
            address += searchAddress[index];
        }
    }
    return address;
}

// Loading from now on, so that a wait that comes next never takes the
// document that is being left for the one that is coming.
void navigate(Browser& browser, const PageRecord& page, const std::string& address, cdp::Deadline deadline)
{
    std::string session = sessionOf(browser, page.pageId, WhenCrashed::allow);
    // The caller's record is a copy and may be old, so the refusal is judged on the page as it is
    // now. When the page has gone there is nothing to judge.
    if (std::optional<PageRecord> current = browser.model.page(page.pageId)) {
        if (std::optional<std::string> refusal = openingRefusal(browser, *current, address))
            throw ToolError("page " + page.pageId + " may not open " + address + ": " + *refusal);
    }
    prepareOpening(browser, page.pageId, address);
    setLoading(browser, page.pageId, true);
    cdp::Navigation navigation;
    try {
        navigation = cdp::navigate(transportOf(browser), session, address, std::min(deadline, cdp::after(navigationAnswerSeconds)));
    } catch (const cdp::Error& error) {
        // A slow server, or a dialog, a crash or the page closing, which the
        // caller's wait will see: the page goes on loading, or says why not.
        if (error.failure == cdp::Failure::timedOut || error.failure == cdp::Failure::heldByDialog || error.failure == cdp::Failure::pageCrashed
            || error.failure == cdp::Failure::pageClosed)
            return;
        // With the flag left set, a later waitForLoad would sit until its deadline for a load that
        // never began.
        setLoading(browser, page.pageId, false);
        throw ToolError("could not open " + address + ": " + error.what());
    }
    // An aborted navigation is a download or an empty answer: nothing failed.
    if (!navigation.errorText.empty() && navigation.errorText != "net::ERR_ABORTED") {
        setLoading(browser, page.pageId, false);
        if (navigation.errorText == "net::ERR_UNSAFE_REDIRECT")
            throw ToolError("could not open " + address + ": it redirects to an address that no page of the web may open, such as a file or one of the browser's own pages (net::ERR_UNSAFE_REDIRECT)");
        throw ToolError("could not open " + address + ": " + navigation.errorText);
    }
    // A move within the document, or nothing loaded at all: no loading events will come.
    if (navigation.loaderId.empty() || !navigation.errorText.empty())
        setLoading(browser, page.pageId, false);
}

bool goThroughHistory(Browser& browser, const PageRecord& page, int step, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId, WhenCrashed::allow);
    cdp::NavigationHistory history = cdp::navigationHistory(transport, session);
    // With three entries and the current index 2, a step of 1 wants 3 and returns false, while -2
    // wants entry 0.
    int wanted = history.currentIndex + step;
    if (wanted < 0 || wanted >= static_cast<int>(history.entries.size()))
        return false;
    const cdp::HistoryEntry& entry = history.entries[static_cast<size_t>(wanted)];
    if (std::optional<PageRecord> current = browser.model.page(page.pageId)) {
        if (std::optional<std::string> refusal = openingRefusal(browser, *current, entry.url))
            throw ToolError("page " + page.pageId + " may not go to " + entry.url + " in its history: " + *refusal);
    }
    prepareOpening(browser, page.pageId, entry.url);
    cdp::navigateToHistoryEntry(transport, session, entry.id);
    // The entry may be in the same document, which brings no loading events:
    // the move is under way once the page loads or shows the entry's address.
    browser.changes.waitUntil([&] {
        std::optional<PageRecord> current = browser.model.page(page.pageId);
        return !current || current->loading || current->crashed || current->url == entry.url || browser.model.dialogIn(page.pageId);
    }, deadline);
    // True says that the move was asked for, not that it arrived: the wait also ends at the
    // deadline, or when the page closes, crashes or opens a dialog.
    return true;
}

void reload(Browser& browser, const PageRecord& page)
{
    std::string session = sessionOf(browser, page.pageId, WhenCrashed::allow);
    setLoading(browser, page.pageId, true);
    try {
        cdp::reload(transportOf(browser), session);
    } catch (const cdp::Error&) {
        // The flag goes back on any failure, and the error travels on as cdp::Error, where
        // navigate throws ToolError.
        setLoading(browser, page.pageId, false);
        throw;
    }
}

void stopLoading(Browser& browser, const PageRecord& page)
{
    cdp::stopLoading(transportOf(browser), sessionOf(browser, page.pageId));
    // The flag is not cleared here; the wait is for the model to show it cleared or the page gone.
    // After stopWaitSeconds it returns all the same.
    browser.changes.waitUntil([&] {
        std::optional<PageRecord> current = browser.model.page(page.pageId);
        return !current || !current->loading;
    }, cdp::after(stopWaitSeconds));
}

LoadResult waitForLoad(Browser& browser, const std::string& pageId, cdp::Deadline deadline)
{
    for (;;) {
        // Counted before looking at the page: a change that comes between the look and waitPast
        // then ends that wait at once instead of being missed.
        std::uint64_t seen = browser.changes.announcements();
        std::optional<PageRecord> page;
        bool dialog = false;
        try {
            page = pageId.empty() ? focusedPage(browser) : pageById(browser, pageId);
        } catch (const ToolError&) {
            // A named page that cannot be found is closed. With no ID there may just be no focused
            // page yet, so the loop waits for one.
            if (!pageId.empty())
                return {LoadOutcome::closed, {}, {}};
        }
        // A crashed page stays so until a new document commits in it.
        if (page && page->crashed && !page->loading)
            return {LoadOutcome::crashed, page->url, page->title};
        if (page) {
            // Looked at before the loading flag, because a dialog can hold up a page in the middle
            // of its load.
            dialog = browser.model.dialogIn(page->pageId).has_value();
            if (dialog)
                return {LoadOutcome::dialogOpened, page->url, page->title};
            if (!page->loading) {
                // A clear flag is not enough: the document may be incomplete or between two
                // documents, and then the loop waits for another change.
                std::optional<LoadResult> state = documentState(browser, *page, deadline);
                if (state && state->outcome != LoadOutcome::stillLoading) {
                    if (state->outcome == LoadOutcome::loaded)
                        browser.model.pageDescribed(page->targetId, state->url, state->title);
                    return *state;
                }
            }
        }
        // Wake on the next event: a load that ends, a dialog, another page focused.
        if (!browser.changes.waitPast(seen, deadline)) {
            if (!page)
                return {LoadOutcome::closed, {}, {}};
            // Read again, since the address or title may have changed during the wait; if the page
            // has gone, the earlier copy serves.
            std::optional<PageRecord> last = browser.model.page(page->pageId);
            return {LoadOutcome::stillLoading, last ? last->url : page->url, last ? last->title : page->title};
        }
    }
}
