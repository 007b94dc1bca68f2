// The history that browsing makes: every committed top-level navigation of a
// page that is not incognito is a visit, and the page's title, once it has
// one, becomes its history entry's title. The browser's events report them
// (events.cpp); a thread of its own writes them to the store in order, so
// that the event thread never waits on the database.
#pragma once

#include "app/model/storeaccess.h"
#include "app/store/storetime.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Whether a visit to the address belongs in history: web and file addresses,
// not the app's start page, blank pages, data or the browser's own pages.
bool isHistoryAddress(const std::string& url, const std::string& startAddress);

// Whether the title is the page's own, not the address that the browser
// shows for a page without a title.
bool isOwnTitle(const std::string& url, const std::string& title);

class Visits {
public:
    explicit Visits(StoreAccess& store);
    ~Visits(); // writes what is queued first
    Visits(const Visits&) = delete;
    Visits& operator=(const Visits&) = delete;

    // The page committed a navigation to the address (already checked with isHistoryAddress).
    void navigated(const std::string& pageId, const std::string& url);
    // The page shows the title; written when it is the page's own and new.
    void titled(const std::string& pageId, const std::string& url, const std::string& title);
    void closed(const std::string& pageId);

    // Waits until everything reported so far is written.
    void flush();

private:
    struct Write {
        std::string url;
        std::string title;
        bool isVisit = false;
        StoreTime time = 0;
    };
    struct Shown {
        std::string url;   // of its last recorded visit
        std::string title; // last written for it
    };
    void queue(Write write); // with the lock held
    void writeInTurn();

    StoreAccess& store;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Write> writes;
    bool writing = false;
    bool stopping = false;
    std::map<std::string, Shown> pages; // by page ID
    std::thread writer;                 // started by the first write
};
