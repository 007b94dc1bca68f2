/*
 * Turns page events into history writes. The event methods update a record of each page's last
 * visit under the mutex and queue a visit or a title; a writer thread takes the queue in order and
 * passes each write to the store. Visits and titles share that queue, so a visit is handled before
 * the title that belongs to it. The same mutex guards the queue, the page records and the two
 * flags, and one condition variable serves both the writer and those waiting in flush.
 */
#include "app/model/visits.h"

#include "platform/log.h"
#include "app/cdp/page.h"
#include "app/store/history.h"

bool isHistoryAddress(const std::string& url, const std::string& startAddress)
{
    // The start address is ruled out before the schemes are tried, since it may itself begin with
    // one of them.
    if (url.empty() || url == startAddress)
        return false;
    for (const char* scheme : {"http://", "https://", "file://"}) {
        if (url.starts_with(scheme))
            return true;
    }
    return false;
}

Visits::Visits(StoreAccess& store, std::atomic<cdp::Transport*>& transport)
    : store(store)
    , transport(transport)
{
}

Visits::~Visits()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // The lock is released before the join, because the writer needs the mutex to empty the queue
    // and to see the stop flag.
    changed.notify_all();
    if (writer.joinable())
        writer.join();
}

void Visits::queue(Write write)
{
    writes.push_back(std::move(write));
    // Until the first write there is no thread, which flush takes to mean that there is nothing to
    // wait for.
    if (!writer.joinable())
        writer = std::thread(&Visits::writeInTurn, this);
    // Flush waits on the same variable, so waking a single waiter could miss the writer.
    changed.notify_all();
}

void Visits::navigated(const std::string& pageId, const std::string& url)
{
    std::lock_guard lock(mutex);
    Shown& page = pages[pageId];
    // If addressShown reports A first, it queues the visit and sets the flag. The next
    // navigated(A) clears the flag and queues nothing; another navigated(A) after that finds it
    // clear and counts a new visit.
    if (page.countedByAddress && page.url == url) {
        page.countedByAddress = false; // the event of a visit already counted
        return;
    }
    page = {url, false, {}};
    queue({Kind::visit, pageId, url, {}, currentStoreTime()});
}

void Visits::addressShown(const std::string& pageId, const std::string& url)
{
    std::lock_guard lock(mutex);
    Shown& page = pages[pageId];
    if (page.url == url)
        return;
    page = {url, true, {}};
    queue({Kind::visit, pageId, url, {}, currentStoreTime()});
}

void Visits::loaded(const std::string& pageId, const std::string& sessionId)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    // Only a page with a visit has an entry to title; without a store no one asks.
    if (page == pages.end() || !store.current())
        return;
    queue({Kind::title, pageId, page->second.url, sessionId, 0});
}

void Visits::closed(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    pages.erase(pageId);
}

bool Visits::flush(cdp::Deadline deadline)
{
    std::unique_lock lock(mutex);
    return changed.wait_until(lock, deadline, [&] { return (writes.empty() && !writing) || !writer.joinable(); });
}

platform::JSON Visits::writeTitle(Store& opened, const Write& write)
{
    platform::JSON unchanged = {{"ok", true}};
    cdp::Transport* browser = transport.load();
    if (!browser)
        return unchanged;
    cdp::NavigationHistory history;
    try {
        history = cdp::navigationHistory(*browser, write.sessionId);
    } catch (const cdp::Error&) {
        return unchanged; // the page has gone, or a dialog holds it: its title waits for the next load
    }
    if (history.currentIndex < 0 || static_cast<size_t>(history.currentIndex) >= history.entries.size())
        return unchanged;
    const cdp::HistoryEntry& entry = history.entries[static_cast<size_t>(history.currentIndex)];
    {
        // The browser was asked without the lock, so the page may have moved on or closed since.
        // The title is kept when the browser's entry, the queued write and the page's last visit
        // still agree on the address.
        std::lock_guard lock(mutex);
        auto page = pages.find(write.pageId);
        if (entry.title.empty() || entry.url != write.url || page == pages.end() || page->second.url != write.url || page->second.title == entry.title)
            return unchanged;
        page->second.title = entry.title;
    }
    return setTitle(opened, write.url, entry.title);
}

void Visits::record(const Write& write)
{
    // Without a store (it could not be opened) nothing is kept.
    store.write([&](Store& opened) {
        if (write.kind == Kind::title)
            writeTitle(opened, write);
        else
            recordVisit(opened, write.url, write.time);
    });
}

void Visits::logFailedWrite(const Write& write, const std::string& why)
{
    logMessage(std::string(write.kind == Kind::title ? "could not keep the title of " : "could not record the visit to ") + write.url + ": " + why);
}

void Visits::writeInTurn()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return !writes.empty() || stopping; });
        if (writes.empty())
            return;
        Write write = std::move(writes.front());
        writes.pop_front();
        // Set before unlocking: the queue may already be empty while its last write is under way,
        // and flush must still wait for that one.
        writing = true;
        lock.unlock();
        // A write that fails is lost alone: the thread goes on with the next.
        try {
            record(write);
        } catch (const std::exception& error) {
            logFailedWrite(write, error.what());
        } catch (...) {
            logFailedWrite(write, "an unknown error");
        }
        lock.lock();
        writing = false;
        changed.notify_all();
    }
}
