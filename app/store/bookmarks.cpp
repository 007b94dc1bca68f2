/*
 * Keeps bookmarks and folders as rows of one table, linked into a tree by each row's parent, and
 * answers the tool calls that list, change and search them. The changing calls check their text
 * arguments, open a WriteTransaction, look rows up, write, and commit last, so an exception on the
 * way rolls the whole call back. Lookups and the writes that depend on them must stay inside that
 * transaction, because uniqueness, positions and the ban on cycles are checked by reading first.
 * Listing and searching load the whole tree once and work on it in memory.
 */
#include "app/store/bookmarks.h"

#include "app/store/arguments.h"
#include "app/store/database.h"
#include "app/store/searchtext.h"
#include "app/store/storetime.h"
#include "platform/platform.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

using platform::JSON;

namespace {

// One row of the table. A folder has no url and a bookmark has one; insertRow decides between the
// two by that alone.
struct BookmarkRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> parent; // none at the top
    bool isFolder = false;
    std::string title;
    std::optional<std::string> url;
    std::int64_t created = 0;
};

// The order matters: readRow fetches these columns by number, so a column added or moved here must
// be changed there too.
const char* const rowColumns = "id, parent, isFolder, title, url, created";

BookmarkRow readRow(const Statement& query)
{
    BookmarkRow row;
    row.id = query.integer(0);
    if (!query.isNull(1))
        row.parent = query.integer(1);
    row.isFolder = query.integer(2) != 0;
    row.title = query.text(3);
    if (!query.isNull(4))
        row.url = query.text(4);
    row.created = query.integer(5);
    return row;
}

std::string idOf(const BookmarkRow& row)
{
    // Both kinds share one number sequence, as they live in one table; the prefix only tells the
    // kind, and rowForId checks that it is the right one.
    return (row.isFolder ? "folder-" : "bookmark-") + std::to_string(row.id);
}

std::optional<BookmarkRow> rowWithNumber(sqlite3* connection, std::int64_t number)
{
    Statement query(connection, std::string("SELECT ") + rowColumns + " FROM bookmarks WHERE id = ?1");
    query.bind(1, number);
    if (!query.step())
        return std::nullopt;
    return readRow(query);
}

// The row an id names: "bookmark-12" or "folder-3".
BookmarkRow rowForId(sqlite3* connection, const std::string& id)
{
    std::optional<BookmarkRow> row;
    for (std::string_view prefix : { "bookmark-", "folder-" }) {
        if (!id.starts_with(prefix))
            continue;
        std::int64_t number = 0;
        const char* digits = id.data() + prefix.size();
        auto [end, problem] = std::from_chars(digits, id.data() + id.size(), number);
        // The digits must run to the end of the id, so "bookmark-12x" finds nothing, and a number
        // too large for 64 bits is reported as a problem instead of wrapping.
        if (problem == std::errc() && end == id.data() + id.size() && end != digits)
            row = rowWithNumber(connection, number);
        // Comparing with the row's own id refuses a right number in the wrong form: "folder-12"
        // when row 12 is a bookmark, or "bookmark-012", which parses to 12 but is written
        // "bookmark-12".
        if (row && idOf(*row) != id)
            row.reset();
    }
    if (!row)
        throw ToolError("there is no bookmark or folder with the id \"" + id + "\"; get_bookmarks lists them with their ids");
    return *row;
}

std::string parentTitle(sqlite3* connection, const BookmarkRow& row)
{
    if (!row.parent)
        return "";
    std::optional<BookmarkRow> parent = rowWithNumber(connection, *row.parent);
    return parent ? parent->title : "";
}

JSON bookmarkJSON(const BookmarkRow& row, const std::string& folder)
{
    JSON bookmark = { { "id", idOf(row) }, { "type", row.isFolder ? "folder" : "bookmark" }, { "title", row.title } };
    if (row.url)
        bookmark["url"] = *row.url;
    bookmark["folder"] = folder;
    bookmark["created"] = isoTime(row.created);
    return bookmark;
}

JSON bookmarkAnswer(sqlite3* connection, std::int64_t number)
{
    // The number must belong to an existing row, since the result is used without a test. Callers
    // pass a row they have just inserted or found, within the same transaction, and the fresh read
    // picks up their uncommitted changes.
    BookmarkRow row = *rowWithNumber(connection, number);
    return { { "ok", true }, { "bookmark", bookmarkJSON(row, parentTitle(connection, row)) } };
}

std::int64_t nextPosition(sqlite3* connection)
{
    // The maximum is taken over the whole table, not one folder, so a new or moved row sorts after
    // all its siblings of the same kind: with 7 as the highest position it gets 8, and in an empty
    // table 1. Callers hold the write lock, which keeps two writers from reading the same maximum.
    Statement query(connection, "SELECT coalesce(max(position), 0) + 1 FROM bookmarks");
    query.step();
    return query.integer(0);
}

std::optional<std::int64_t> folderWithKey(sqlite3* connection, const std::string& key)
{
    Statement query(connection, "SELECT id FROM bookmarks WHERE folderKey = ?1");
    query.bind(1, key);
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

std::int64_t insertRow(sqlite3* connection, std::optional<std::int64_t> parent, const std::string& title, const std::optional<std::string>& url)
{
    Statement insert(connection,
        "INSERT INTO bookmarks (parent, isFolder, title, url, folderKey, position, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Only folders get a key. It stays NULL for bookmarks, so folderWithKey cannot find one and a
    // bookmark may share its title with a folder or another bookmark.
    std::optional<std::string> key;
    if (!url)
        key = folderKey(title);
    insert.bind(1, parent).bind(2, std::int64_t(url ? 0 : 1)).bind(3, title).bind(4, url).bind(5, key);
    insert.bind(6, nextPosition(connection)).bind(7, currentStoreTime());
    insert.run();
    return lastInsertedRow(connection);
}

// The folder a title names, made at the top when there is none yet; none for "" (the top).
std::optional<std::int64_t> folderForTitle(sqlite3* connection, const std::string& title)
{
    std::string trimmed = platform::trimmingWhitespace(title);
    if (trimmed.empty())
        return std::nullopt;
    // The lookup must come before the insert, or naming a folder twice would make two of them.
    // This insert is part of the caller's transaction, so a folder made here disappears again if
    // the call fails later.
    if (std::optional<std::int64_t> existing = folderWithKey(connection, folderKey(trimmed)))
        return existing;
    return insertRow(connection, std::nullopt, trimmed, std::nullopt);
}

std::string checkedTitle(const std::string& title)
{
    std::string trimmed = platform::trimmingWhitespace(title);
    if (trimmed.empty())
        throw ToolError("the title is empty: give the bookmark or folder a title");
    return trimmed;
}

std::string checkedBookmarkURL(const std::string& url)
{
    std::string trimmed = platform::trimmingWhitespace(url);
    if (trimmed.empty())
        throw ToolError("the url is empty: give the page's address, or leave url out to make a folder");
    return trimmed;
}

void requireUniqueFolderTitle(sqlite3* connection, const std::string& title, std::optional<std::int64_t> except)
{
    std::optional<std::int64_t> existing = folderWithKey(connection, folderKey(title));
    // When a folder is renamed, except holds its own number, so a new title with the same key as
    // the old one is no clash. With no exception given, every folder found counts as one.
    if (existing && existing != except)
        throw ToolError("there is already a folder titled \"" + title + "\" (folder-" + std::to_string(*existing)
            + "); folder titles are unique, so choose another title or use that folder");
}

bool isInside(sqlite3* connection, std::int64_t folder, std::int64_t candidate)
{
    // Collects everything below the folder, level by level, and asks whether the candidate is
    // among it. The folder itself is not in the set, which is why moveRow tests that case
    // separately. UNION ALL drops no repeats, so the query ends only because the tree has no
    // cycles.
    Statement query(connection, R"(
        WITH RECURSIVE inside(id) AS (
            SELECT id FROM bookmarks WHERE parent = ?1
            UNION ALL SELECT bookmarks.id FROM bookmarks JOIN inside ON bookmarks.parent = inside.id)
        SELECT 1 FROM inside WHERE id = ?2)");
    query.bind(1, folder).bind(2, candidate);
    return query.step();
}

void moveRow(sqlite3* connection, const BookmarkRow& row, const std::string& folderTitle)
{
    std::string trimmed = platform::trimmingWhitespace(folderTitle);
    // Only a folder can close a loop, and only by going into a folder that exists already: one
    // that folderForTitle is about to make sits at the top, outside this row. A loop would cut its
    // rows off from the top, and rowsInTreeOrder would no longer reach them.
    if (row.isFolder && !trimmed.empty()) {
        if (std::optional<std::int64_t> destination = folderWithKey(connection, folderKey(trimmed))) {
            if (*destination == row.id)
                throw ToolError("a folder cannot go into itself: choose another folder, or \"\" for the top");
            if (isInside(connection, row.id, *destination))
                throw ToolError("\"" + trimmed + "\" is inside \"" + row.title
                    + "\", and a folder cannot go into a folder inside it: move \"" + trimmed + "\" out first");
        }
    }
    std::optional<std::int64_t> destination = folderForTitle(connection, trimmed);
    // A row that is already there keeps its position; otherwise a move to the same place would
    // push it behind its siblings. Two absent values compare equal, so this covers the top as
    // well.
    if (destination == row.parent)
        return;
    Statement update(connection, "UPDATE bookmarks SET parent = ?1, position = ?2 WHERE id = ?3");
    update.bind(1, destination).bind(2, nextPosition(connection)).bind(3, row.id).run();
}

// Every row in tree order: depth first, folders before bookmarks at each level.
std::vector<BookmarkRow> rowsInTreeOrder(sqlite3* connection)
{
    Statement query(connection, std::string("SELECT ") + rowColumns + " FROM bookmarks ORDER BY isFolder DESC, position, id");
    // Groups the rows by parent, with the empty key for the top. Each group keeps the query's
    // order, so the walk below needs no sorting.
    std::map<std::optional<std::int64_t>, std::vector<BookmarkRow>> children;
    while (query.step()) {
        BookmarkRow row = readRow(query);
        children[row.parent].push_back(std::move(row));
    }
    std::vector<BookmarkRow> ordered;
    // The lambda receives itself as an argument because it cannot name itself while being defined.
    // Each row is added before its children: folder 1 at the top, bookmark 2 in it and bookmark 3
    // at the top come out as 1, 2, 3.
    auto visit = [&](auto& self, std::optional<std::int64_t> parent) -> void {
        auto found = children.find(parent);
        if (found == children.end())
            return;
        for (BookmarkRow& row : found->second) {
            // Both values are read before the row is moved into the result, since the recursion
            // still needs them afterwards.
            std::int64_t id = row.id;
            bool isFolder = row.isFolder;
            ordered.push_back(std::move(row));
            if (isFolder)
                self(self, id);
        }
    };
    visit(visit, std::nullopt);
    return ordered;
}

std::map<std::int64_t, std::string> folderTitles(const std::vector<BookmarkRow>& rows)
{
    std::map<std::int64_t, std::string> titles;
    for (const BookmarkRow& row : rows) {
        if (row.isFolder)
            titles[row.id] = row.title;
    }
    return titles;
}

std::string titleOfParent(const std::map<std::int64_t, std::string>& titles, const BookmarkRow& row)
{
    if (!row.parent)
        return "";
    auto found = titles.find(*row.parent);
    return found == titles.end() ? "" : found->second;
}

// How well one searched word matches one field's words: 3 for a whole word,
// 2 for the start of a word, 1 for anywhere inside one.
int fieldMatch(const std::u32string& searched, const std::vector<std::u32string>& fieldWords)
{
    // For the searched word "cat", the field word "cat" gives 3 at once, "catalog" gives 2 and
    // "concat" gives 1. A later, weaker match never lowers what an earlier word reached.
    int best = 0;
    for (const std::u32string& word : fieldWords) {
        if (word == searched)
            return 3;
        if (word.starts_with(searched))
            best = std::max(best, 2);
        else if (best == 0 && word.find(searched) != std::u32string::npos)
            best = 1;
    }
    return best;
}

} // namespace

JSON getBookmarks(Store& store, const JSON&)
{
    return answerStoreCall(store, [&] {
        std::vector<BookmarkRow> rows = rowsInTreeOrder(store.connection);
        // Titles come from the rows already loaded, which spares a query per row and keeps the
        // folder names consistent with the listing.
        std::map<std::int64_t, std::string> titles = folderTitles(rows);
        JSON bookmarks = JSON::array();
        for (const BookmarkRow& row : rows)
            bookmarks.push_back(bookmarkJSON(row, titleOfParent(titles, row)));
        return JSON { { "ok", true }, { "bookmarks", bookmarks } };
    });
}

JSON createBookmark(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::string title = checkedTitle(requiredText(arguments, "title"));
        std::optional<std::string> url = optionalText(arguments, "url");
        if (url)
            url = checkedBookmarkURL(*url);
        std::string folder = optionalText(arguments, "folder").value_or("");
        WriteTransaction transaction(store.connection);
        if (!url) {
            requireUniqueFolderTitle(store.connection, title, std::nullopt);
            // The uniqueness check has just shown that no folder has this title. Without this test
            // folderForTitle would make one as the parent, and the insert below would then add a
            // second with the same key.
            if (folderKey(folder) == folderKey(title))
                throw ToolError("a folder cannot go into itself: give another folder, or leave folder out for the top");
        }
        std::optional<std::int64_t> parent = folderForTitle(store.connection, folder);
        std::int64_t created = insertRow(store.connection, parent, title, url);
        // The answer is built before the commit, so a failure while reading it back undoes the
        // change instead of reporting an error for something saved.
        JSON answer = bookmarkAnswer(store.connection, created);
        transaction.commit();
        return answer;
    });
}

JSON updateBookmark(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::string id = requiredText(arguments, "id");
        std::optional<std::string> title = optionalText(arguments, "title");
        std::optional<std::string> url = optionalText(arguments, "url");
        std::optional<std::string> folder = optionalText(arguments, "folder");
        if (!title && !url && !folder)
            throw ToolError("give title, url or folder: the changes to make");
        WriteTransaction transaction(store.connection);
        BookmarkRow row = rowForId(store.connection, id);
        if (url && row.isFolder)
            throw ToolError(id + " is a folder, and folders have no url");
        if (title) {
            std::string newTitle = checkedTitle(*title);
            // Bookmarks skip this check, as their titles may repeat.
            if (row.isFolder)
                requireUniqueFolderTitle(store.connection, newTitle, row.id);
            Statement update(store.connection, "UPDATE bookmarks SET title = ?1, folderKey = ?2 WHERE id = ?3");
            std::optional<std::string> key;
            if (row.isFolder)
                key = folderKey(newTitle);
            update.bind(1, newTitle).bind(2, key).bind(3, row.id).run();
            // moveRow quotes this title in its errors. It also finds folders by the key just
            // stored, so renaming a folder to "Work" and moving it into "Work" in one call is
            // refused as a move into itself, and the rename is rolled back with it.
            row.title = newTitle;
        }
        if (url) {
            Statement update(store.connection, "UPDATE bookmarks SET url = ?1 WHERE id = ?2");
            update.bind(1, checkedBookmarkURL(*url)).bind(2, row.id).run();
        }
        if (folder)
            moveRow(store.connection, row, *folder);
        JSON answer = bookmarkAnswer(store.connection, row.id);
        transaction.commit();
        return answer;
    });
}

JSON moveBookmark(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::string id = requiredText(arguments, "id");
        std::optional<std::string> folder = optionalText(arguments, "folder");
        // Only a missing folder is refused, because "" is a real destination: the top.
        if (!folder)
            throw ToolError("give folder: the title of the folder to move into, or \"\" for the top");
        WriteTransaction transaction(store.connection);
        BookmarkRow row = rowForId(store.connection, id);
        moveRow(store.connection, row, *folder);
        JSON answer = bookmarkAnswer(store.connection, row.id);
        transaction.commit();
        return answer;
    });
}

JSON removeBookmark(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::string id = requiredText(arguments, "id");
        WriteTransaction transaction(store.connection);
        BookmarkRow row = rowForId(store.connection, id);
        // Deleting the row takes everything inside it along (ON DELETE CASCADE).
        Statement count(store.connection, R"(
            WITH RECURSIVE removed(id) AS (
                SELECT ?1
                UNION ALL SELECT bookmarks.id FROM bookmarks JOIN removed ON bookmarks.parent = removed.id)
            SELECT count(*) FROM removed)");
        // The count has to come before the delete, while the rows are still there to walk. It
        // includes the row itself: 1 for a bookmark, 3 for a folder holding two bookmarks.
        count.bind(1, row.id).step();
        std::int64_t removed = count.integer(0);
        Statement remove(store.connection, "DELETE FROM bookmarks WHERE id = ?1");
        remove.bind(1, row.id).run();
        transaction.commit();
        return JSON { { "ok", true }, { "removed", removed } };
    });
}

JSON searchBookmarks(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::vector<std::u32string> searched = searchWords(requiredText(arguments, "query"));
        if (searched.empty())
            throw ToolError("the query has no words: give words from a title, address or folder");
        std::vector<BookmarkRow> rows = rowsInTreeOrder(store.connection);
        std::map<std::int64_t, std::string> titles = folderTitles(rows);
        // The index into rows stands in for the row, so sorting moves two numbers and not whole
        // records.
        struct Scored {
            int score;
            size_t order;
        };
        std::vector<Scored> matches;
        for (size_t index = 0; index < rows.size(); ++index) {
            const BookmarkRow& row = rows[index];
            std::string url = row.url.value_or("");
            // Fields by weight: a match in the title counts most, in the rest of the address least.
            const std::pair<int, std::vector<std::u32string>> fields[] = {
                { 4, searchWords(row.title) },
                { 3, searchWords(urlHost(url)) },
                { 2, searchWords(titleOfParent(titles, row)) },
                { 1, searchWords(url) },
            };
            int score = 0;
            for (const std::u32string& word : searched) {
                // Each word earns its best weight times match over the four fields, not their sum.
                // A whole word in the title gives 4 * 3 = 12, the start of a title word 4 * 2 = 8,
                // which ranks below a whole word in the host at 3 * 3 = 9.
                int best = 0;
                for (const auto& [weight, fieldWords] : fields)
                    best = std::max(best, weight * fieldMatch(word, fieldWords));
                // One word found nowhere rules the row out, whatever the others earned. A score of
                // 0 can mark this because a word that is found adds at least 1.
                if (best == 0) {
                    score = 0;
                    break;
                }
                score += best;
            }
            if (score == 0)
                continue;
            // Needs the same words in the same order. Such a title already earns the full 12 for
            // each word, so with the bonus it ranks ahead of every row whose title differs: two
            // words give 24 + 100 = 124 against at most 24.
            if (fields[0].second == searched)
                score += 100; // the title is exactly what was asked for
            matches.push_back({ score, index });
        }
        // The stable sort leaves rows of equal score in tree order, the order in which they were
        // added.
        std::stable_sort(matches.begin(), matches.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
        JSON bookmarks = JSON::array();
        for (const Scored& match : matches)
            bookmarks.push_back(bookmarkJSON(rows[match.order], titleOfParent(titles, rows[match.order])));
        return JSON { { "ok", true }, { "bookmarks", bookmarks } };
    });
}
