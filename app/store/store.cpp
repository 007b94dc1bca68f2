#include "app/store/store.h"

#include "app/store/database.h"
#include "app/store/historyindex.h"
#include "app/store/storetime.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long a writer waits for another connection's write to finish. Writes
// take milliseconds; this only runs out when something holds the lock stuck.
constexpr int busyTimeoutMilliseconds = 10'000;

// Each step brings the schema from the version before it to its own. A new
// version appends a step; a step never changes once shipped.
struct SchemaStep {
    int version;
    const char* sql;
};

const SchemaStep schemaSteps[] = {
    { 1, R"(
        CREATE TABLE bookmarks (
            id INTEGER PRIMARY KEY,
            parent INTEGER REFERENCES bookmarks(id) ON DELETE CASCADE, -- NULL at the top
            isFolder INTEGER NOT NULL,
            title TEXT NOT NULL,
            url TEXT,                  -- NULL for folders
            folderKey TEXT UNIQUE,     -- folders only: the title as compared for uniqueness
            position INTEGER NOT NULL, -- order among the parent's children
            created INTEGER NOT NULL   -- milliseconds since 1970, UTC
        );
        CREATE INDEX bookmarksByParent ON bookmarks(parent, position);

        CREATE TABLE pages (
            id INTEGER PRIMARY KEY,
            url TEXT NOT NULL UNIQUE,
            title TEXT NOT NULL DEFAULT '',
            visitCount INTEGER NOT NULL,
            lastVisited INTEGER NOT NULL
        );
        CREATE INDEX pagesByLastVisited ON pages(lastVisited);

        CREATE TABLE visits (
            id INTEGER PRIMARY KEY,
            page INTEGER NOT NULL REFERENCES pages(id) ON DELETE CASCADE,
            time INTEGER NOT NULL
        );
        CREATE INDEX visitsByTime ON visits(time);
        CREATE INDEX visitsByPage ON visits(page);
    )" },
};

int userVersion(sqlite3* connection)
{
    Statement query(connection, "PRAGMA user_version");
    query.step();
    return static_cast<int>(query.integer(0));
}

void requireKnownVersion(sqlite3* connection)
{
    int version = userVersion(connection);
    if (version > storeSchemaVersion()) {
        throw StoreError("the bookmarks and history database was written by a newer version of the app (schema "
                + std::to_string(version) + ", this app knows up to " + std::to_string(storeSchemaVersion())
                + "); it was left as it is: use the newer app",
            StoreError::Kind::failed);
    }
}

void migrate(sqlite3* connection)
{
    if (userVersion(connection) == storeSchemaVersion())
        return;
    // Under the write lock, so that two connections opening a new file at
    // once do not both run the steps.
    WriteTransaction transaction(connection);
    requireKnownVersion(connection);
    int version = userVersion(connection);
    for (const SchemaStep& step : schemaSteps) {
        if (step.version <= version)
            continue;
        execute(connection, step.sql);
        // The version is the app's own number, never input.
        execute(connection, "PRAGMA user_version = " + std::to_string(step.version));
    }
    transaction.commit();
}

// Sets the connection up; the journal mode it got ("wal" unless the file
// system cannot share memory between connections).
std::string configure(sqlite3* connection)
{
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
    execute(connection, "PRAGMA foreign_keys = ON");
    // The first statement that reads the file: a file that is no database
    // fails here, and a newer app's file is refused before anything changes it.
    requireKnownVersion(connection);
    {
        Statement check(connection, "PRAGMA quick_check(1)");
        if (check.step() && check.text(0) != "ok")
            throw StoreError("the integrity check found: " + check.text(0), StoreError::Kind::damaged);
    }
    std::string journalMode;
    {
        Statement wal(connection, "PRAGMA journal_mode = WAL");
        if (wal.step())
            journalMode = wal.text(0);
        wal.run();
    }
    execute(connection, "PRAGMA synchronous = NORMAL");
    migrate(connection);
    return journalMode;
}

// Closes a connection to a damaged file without writing to it: no checkpoint
// folds the -wal file into it, and the -wal file stays to be moved aside.
void closeUntouched(sqlite3* connection)
{
    if (!connection)
        return;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(connection, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_close_v2(connection);
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// "20260301T101500Z"
std::string compactTimeStamp()
{
    std::string iso = isoTime(currentStoreTime()); // 2026-03-01T10:15:00.000Z
    std::string stamp;
    for (char character : iso.substr(0, 19)) {
        if (character != '-' && character != ':')
            stamp += character;
    }
    return stamp + "Z";
}

// rename() that fails with EEXIST rather than replace a file. Where the file
// system cannot rename that way, a new link and the old one's removal do it.
int moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (link(from.c_str(), to.c_str()) != 0)
        return -1;
    return unlink(from.c_str());
}

// Moves the file and its -wal and -shm files to new names beside it, never
// replacing anything there; the -wal file keeps its pairing, so the moved
// file opens with its last changes. Returns the main file's new path, or ""
// when there was nothing to move.
std::string moveAside(const std::string& path)
{
    if (!exists(path) && !exists(path + "-wal"))
        return {};
    std::string base = path + ".damaged-" + compactTimeStamp();
    for (int attempt = 1;; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (exists(target) || exists(target + "-wal") || exists(target + "-shm"))
            continue;
        bool movedAny = false;
        for (const char* suffix : { "", "-wal", "-shm" }) {
            std::string from = path + suffix, to = target + suffix;
            if (moveWithoutReplacing(from, to) == 0) {
                movedAny = true;
            } else if (errno == EEXIST && !movedAny) {
                break; // taken meanwhile: try the next name
            } else if (errno != ENOENT) {
                throw StoreError("could not move the damaged database " + from + " aside to " + to + ": " + std::strerror(errno),
                    StoreError::Kind::failed);
            }
        }
        if (movedAny)
            return target;
    }
}

// A file that exists but cannot be opened for reading counts as damaged:
// the store can make nothing of it, and a fresh file can go in its place.
bool isUnreadable(const std::string& path)
{
    if (!exists(path))
        return false;
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return true;
    close(descriptor);
    return false;
}

sqlite3* openConnection(const std::string& path, std::string& journalMode)
{
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        if (code != SQLITE_OK) {
            bool unreadable = isUnreadable(path);
            std::string message = std::string("opening the bookmarks and history database ") + path + ": "
                + (connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code));
            throw StoreError(message, unreadable ? StoreError::Kind::damaged : StoreError::Kind::failed);
        }
        journalMode = configure(connection);
        return connection;
    } catch (StoreError& failure) {
        if (failure.kind != StoreError::Kind::damaged) {
            sqlite3_close_v2(connection);
            throw;
        }
        closeUntouched(connection);
        std::string message = "the bookmarks and history database " + path + " is damaged or unreadable (" + failure.what() + ")";
        std::string movedTo = moveAside(path);
        if (!movedTo.empty())
            message += "; it was moved aside to " + movedTo + ", and the store starts afresh when opened again";
        StoreError damaged(message, StoreError::Kind::damaged);
        damaged.movedAsideTo = movedTo;
        throw damaged;
    }
}

} // namespace

int storeSchemaVersion()
{
    return std::end(schemaSteps)[-1].version;
}

Store::Store(std::string path)
    : path(std::move(path))
{
    connection = openConnection(this->path, journalMode);
}

Store::~Store()
{
    sqlite3_close_v2(connection);
}

std::string Store::startAfresh()
{
    historyIndex.reset();
    closeUntouched(connection);
    connection = nullptr;
    std::string movedTo = moveAside(path);
    connection = openConnection(path, journalMode);
    return movedTo;
}

platform::JSON answerStoreCall(Store& store, const std::function<platform::JSON()>& call)
{
    std::lock_guard hold(store.lock);
    try {
        if (!store.connection)
            store.connection = openConnection(store.path, store.journalMode);
        return call();
    } catch (const StoreError& failure) {
        if (failure.kind != StoreError::Kind::damaged || !store.connection) {
            // Reopening found the file damaged: it has been moved aside already.
            if (failure.kind == StoreError::Kind::damaged && !failure.movedAsideTo.empty())
                ++store.damageFound;
            throw ToolError(std::string("the bookmarks and history database failed: ") + failure.what());
        }
        ++store.damageFound;
        std::string message = std::string("the bookmarks and history database is damaged (") + failure.what() + ")";
        try {
            std::string movedTo = store.startAfresh();
            message += "; it was moved aside to " + movedTo + " and a fresh one started: call again to use it";
        } catch (const StoreError& restart) {
            message += std::string("; starting a fresh one failed: ") + restart.what();
        }
        throw ToolError(message);
    }
}
