// The app's hold on its bookmarks and history database: a damaged file, found
// at start-up or by a visit being recorded, is moved aside and told once, a file it cannot use is told on
// every call, and neither stops the app.
#include "app/model/storeaccess.h"
#include "app/model/visits.h"
#include "app/store/bookmarks.h"
#include "app/store/history.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using platform::JSON;

namespace {

// Turns the ToolError that access.call throws into an object with an "error" key, so a test can
// compare a failure and an answer in the same way. An exception of another type is not caught here
// and fails the test.
JSON getBookmarksFrom(StoreAccess& access)
{
    try {
        return access.call([](Store& store) { return getBookmarks(store, JSON::object()); });
    } catch (const ToolError& failure) {
        return {{"error", failure.what()}};
    }
}

// Gives an empty string for an answer without an error, so a later search for a phrase fails with
// a readable message.
std::string errorOf(const JSON& answer)
{
    return answer.value("error", "");
}

} // namespace

TEST(StoreAccess, ADamagedFileIsMovedAsideTheNextCallIsToldOnceAndAFreshOneServes)
{
    TemporaryDirectory folder;
    std::filesystem::path path = folder.path / "bookmarks-history.sqlite";
    writeFile(path, "notes, not a database\n");
    StoreAccess access;
    access.open(path.string());
    // The replacement is already made inside open. Nothing is thrown there; the news waits for the
    // first call.
    ASSERT_TRUE(access.current()) << "a fresh file is open for visits";

    std::string told = errorOf(getBookmarksFrom(access));
    EXPECT_NE(told.find("is damaged or unreadable"), std::string::npos) << told;
    EXPECT_NE(told.find("moved aside to " + path.string() + ".damaged-"), std::string::npos) << told;
    EXPECT_NE(told.find("call again"), std::string::npos) << told;
    // The first call used up the notice, so the second is answered from the new, empty store.
    EXPECT_EQ(getBookmarksFrom(access), (JSON {{"ok", true}, {"bookmarks", JSON::array()}}));

    // The name has a suffix after the prefix, so the file is found by prefix. A count of one also
    // shows that the two calls did not move the fresh file aside.
    int movedAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        if (entry.path().filename().string().starts_with("bookmarks-history.sqlite.damaged-")) {
            ++movedAside;
            EXPECT_EQ(readFile(entry.path()), "notes, not a database\n");
        }
    }
    EXPECT_EQ(movedAside, 1);
}

TEST(StoreAccess, DamageThatRecordingAVisitFindsIsToldToTheNextCallOnce)
{
    TemporaryDirectory folder;
    std::filesystem::path path = folder.path / "bookmarks-history.sqlite";
    StoreAccess access;
    access.open(path.string());
    // The test holds the store itself so that it can swap the connection inside it.
    std::shared_ptr<Store> opened = access.current();
    ASSERT_TRUE(opened);
    // The file goes bad under the app's open connection.
    ASSERT_EQ(sqlite3_close_v2(opened->connection), SQLITE_OK);
    writeFile(path, "notes, not a database\n");
    // SQLite does not read the file's header on opening, so this succeeds on plain text. The
    // damage shows when the first statement runs, here the one that records the visit.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &opened->connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);

    std::atomic<cdp::Transport*> noBrowser = nullptr;
    Visits visits(access, noBrowser);
    visits.navigated("page-1", "https://example.org/a");
    // The flush has to come before the next call: otherwise that call could meet the damage itself
    // and the message would not begin with "recording history found".
    ASSERT_TRUE(visits.flush(cdp::after(60)));

    std::string told = errorOf(getBookmarksFrom(access));
    EXPECT_TRUE(told.starts_with("recording history found that the bookmarks and history database is damaged")) << told;
    EXPECT_NE(told.find("moved aside to " + path.string() + ".damaged-"), std::string::npos) << told;
    EXPECT_EQ(getBookmarksFrom(access), (JSON {{"ok", true}, {"bookmarks", JSON::array()}}));

    // The fresh file records the visits that follow.
    visits.navigated("page-1", "https://example.org/b");
    ASSERT_TRUE(visits.flush(cdp::after(60)));
    JSON recent = access.call([](Store& store) { return getRecentHistory(store, JSON::object()); });
    // One entry, not two: the visit to /a met the damaged file and is not in the fresh one.
    ASSERT_EQ(recent.value("entries", JSON::array()).size(), 1u) << recent;
    EXPECT_EQ(recent["entries"][0].value("url", ""), "https://example.org/b");
}

TEST(StoreAccess, AFileItCannotUseIsToldOnEveryCallAndLeftAsItIs)
{
    TemporaryDirectory folder;
    std::filesystem::path path = folder.path / "bookmarks-history.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE future (x); PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    // Read after the connection is closed, so these are the finished bytes that the last check
    // compares with.
    std::string bytes = readFile(path);

    StoreAccess access;
    access.open(path.string());
    EXPECT_FALSE(access.current());
    // Two rounds, because a notice that is told once would pass the first and fail the second.
    for (int call = 0; call < 2; ++call) {
        std::string told = errorOf(getBookmarksFrom(access));
        EXPECT_TRUE(told.starts_with("bookmarks and history are unavailable: ")) << told;
        EXPECT_NE(told.find("newer version of the app"), std::string::npos) << told;
    }
    EXPECT_EQ(readFile(path), bytes);
}
