// The history that browsing makes: every committed top-level navigation of a
// page that is not incognito is a visit, and the page's title, once it has
// loaded with one, becomes its history entry's title. The browser's events
// report them (events.cpp); a thread of its own writes them to the store in
// order, and asks the browser for the title, so that the event thread never
// waits on the database or the browser.
#pragma once

#include "app/cdp/transport.h"
#include "app/model/storeaccess.h"
#include "app/store/storetime.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Whether a visit to the address belongs in history: web and file addresses,
// not the app's start page, blank pages, data or the browser's own pages.
bool isHistoryAddress(const std::string& url, const std::string& startAddress);

class Visits {
public:
    Visits(StoreAccess& store, std::atomic<cdp::Transport*>& transport);
    ~Visits(); // writes what is queued first
    Visits(const Visits&) = delete;
    Visits& operator=(const Visits&) = delete;

    // The page committed a navigation to the address (checked with
    // isHistoryAddress): one visit, however the browser reports it.
    void navigated(const std::string& pageId, const std::string& url);
    // The browser shows the page at the address. A navigation whose own
    // event was missed is a visit here; one already counted is not.
    void addressShown(const std::string& pageId, const std::string& url);
    // The page has loaded: its title is looked up and written.
    void loaded(const std::string& pageId, const std::string& sessionId);
    void closed(const std::string& pageId);

    // Waits until everything reported so far is written, or the deadline
    // passes (a write may wait on the browser or the database); whether
    // everything was.
    bool flush(cdp::Deadline deadline);

private:
    enum class Kind { visit, title };
    struct Write {
        Kind kind = Kind::visit;
        std::string pageId;
        std::string url;       // of the visit
        std::string sessionId; // of the page whose title to look up
        StoreTime time = 0;
    };
    struct Shown {
        std::string url;           // of its last visit
        bool countedByAddress = false; // that visit came from addressShown, its own event may follow
        std::string title;         // last written for it
    };
    void queue(Write write); // with the lock held
    void record(const Write& write);
    static void logFailedWrite(const Write& write, const std::string& why);
    platform::JSON writeTitle(Store& store, const Write& write);
    void writeInTurn();

    StoreAccess& store;
    std::atomic<cdp::Transport*>& transport;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Write> writes;
    bool writing = false;
    bool stopping = false;
    std::map<std::string, Shown> pages; // by page ID
    std::thread writer;                 // started by the first write
};
