// The app's database of bookmarks and history: one SQLite file, opened in WAL
// mode so that readers never wait for the writer, with its schema version in
// `user_version` and a list of steps that bring an older file up to date. Two
// agents may call at once, from two connections or two processes: writers
// take the one write lock in turn, waiting on a busy time-out. A file that
// turns out unreadable or corrupt is never overwritten: it is moved aside with
// its -wal and -shm files, and the store starts afresh beside it.
#pragma once

#include "app/toolerror.h"
#include "platform/json.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

struct sqlite3;
struct HistoryIndex;

struct StoreError : std::runtime_error {
    enum class Kind { failed, damaged };
    StoreError(const std::string& message, Kind kind)
        : std::runtime_error(message)
        , kind(kind)
    {
    }
    Kind kind;
    std::string movedAsideTo; // where a damaged file went, when it was moved
};


class Store {
public:
    // Opens the file, creating it when missing, and brings its schema up to
    // date. Throws StoreError; when the file is damaged or unreadable it has
    // been moved aside first (movedAsideTo says where), so that a Store made
    // again on the same path starts with a fresh file.
    explicit Store(std::string path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // After a call found the file damaged: closes it, moves it aside and opens
    // a fresh one. Returns where the damaged file went.
    std::string startAfresh();

    const std::string path;
    sqlite3* connection = nullptr;
    // As the file was opened: "wal", unless the file system cannot share
    // memory between connections and SQLite kept another mode.
    std::string journalMode;
    std::mutex lock; // one call at a time on this connection
    std::unique_ptr<HistoryIndex> historyIndex; // built by the first history search
    // How many times a call found the file damaged and moved it aside, so that
    // a write made in the background can tell someone.
    std::atomic<unsigned> damageFound = 0;
};

// The schema version this app writes, kept in the file's user_version.
int storeSchemaVersion();

// Carries out one call under the store's lock and gives its answer. A call
// whose arguments do not fit throws ToolError; so does a failing database,
// and when the failure is a damaged file that file is moved aside, a fresh
// one is started and the error says where the old one went.
platform::JSON answerStoreCall(Store& store, const std::function<platform::JSON()>& call);
