/*
 * Stores visits and titles in the pages and visits tables and answers the reads, searches and
 * deletions made on them. The entry points run their work through answerStoreCall, which holds the
 * store's lock, so one call at a time uses the connection and the in-memory index. A write touches
 * the index only after its commit, so one that fails earlier leaves the index as it was. A search
 * takes ranked ids from the index, then reads the rows from the table.
 */
#include "app/store/history.h"

#include "app/store/arguments.h"
#include "app/store/database.h"
#include "app/store/historyindex.h"
#include "app/store/searchtext.h"

#include <limits>

using platform::JSON;

namespace {

constexpr std::int64_t defaultLimit = 20;

// Changes whenever another connection commits to the file.
std::int64_t dataVersion(sqlite3* connection)
{
    Statement query(connection, "PRAGMA data_version");
    query.step();
    return query.integer(0);
}

// The index, built afresh when there is none or another connection wrote.
const HistoryIndex& currentIndex(Store& store)
{
    // Read before the pages: a commit by another connection that lands in between leaves the index
    // with the older version, so the next search rebuilds it. Read afterwards, old rows could pass
    // as current.
    std::int64_t version = dataVersion(store.connection);
    if (store.historyIndex && store.historyIndex->dataVersion == version)
        return *store.historyIndex;
    // Dropped before the rebuild and set again only once complete: if a query throws, the next
    // search finds no index and starts over.
    store.historyIndex.reset();
    auto index = std::make_unique<HistoryIndex>();
    index->dataVersion = version;
    Statement count(store.connection, "SELECT count(*) FROM pages");
    count.step();
    auto pageCount = static_cast<size_t>(count.integer(0));
    index->pages.reserve(pageCount);
    index->pagePositions.reserve(pageCount);
    index->codes.reserve(pageCount * 16);
    Statement query(store.connection, "SELECT id, url, title, visitCount, lastVisited FROM pages");
    while (query.step())
        indexPage(*index, { query.integer(0), query.text(1), query.text(2), query.integer(3), query.integer(4) });
    store.historyIndex = std::move(index);
    return *store.historyIndex;
}

// After this connection's own write: the index follows it, unless another
// connection wrote too, in which case it goes and is built at the next search.
template<typename Change>
void followOwnWrite(Store& store, Change change)
{
    if (!store.historyIndex)
        return;
    // SQLite changes data_version for other connections' commits but not for this one's own, so an
    // equal value means the index lacks only the change just committed.
    if (store.historyIndex->dataVersion == dataVersion(store.connection))
        change(*store.historyIndex);
    else
        store.historyIndex.reset();
}

// Reads four columns from firstColumn on, in the order url, title, visitCount, lastVisited; a
// SELECT that feeds it must keep that order.
JSON entryJSON(const Statement& query, int firstColumn)
{
    return { { "url", query.text(firstColumn) }, { "title", query.text(firstColumn + 1) },
        { "lastVisited", isoTime(query.integer(firstColumn + 3)) }, { "visitCount", query.integer(firstColumn + 2) } };
}

std::string checkedVisitURL(const std::string& url)
{
    if (url.empty())
        throw ToolError("the url is empty: give the address whose visits to delete");
    return url;
}

// A bound is read as a span of time: a start uses its first moment and an end its last, which
// makes both ends inclusive.
TimeSpan boundSpan(const std::string& name, const std::string& text)
{
    TimeBoundReading reading = readTimeBound(text);
    if (!reading.span)
        throw ToolError(name + " \"" + text + "\" " + reading.problem);
    return *reading.span;
}

} // namespace

JSON recordVisit(Store& store, const std::string& url, StoreTime time, const std::optional<std::string>& title)
{
    return answerStoreCall(store, [&] {
        if (url.empty())
            throw ToolError("a visit needs an address");
        WriteTransaction transaction(store.connection);
        // The unique url turns a repeat visit into an update. max() keeps a visit recorded late
        // from moving the date back: 500 stored and 300 given stays 500. The update tests ?2
        // itself, because excluded.title is already '' when no title was given and would wipe the
        // stored one.
        Statement page(store.connection, R"(
            INSERT INTO pages (url, title, visitCount, lastVisited) VALUES (?1, coalesce(?2, ''), 1, ?3)
            ON CONFLICT (url) DO UPDATE SET
                visitCount = visitCount + 1,
                lastVisited = max(lastVisited, excluded.lastVisited),
                title = coalesce(?2, title)
            RETURNING id, title, visitCount, lastVisited)");
        page.bind(1, url).bind(2, title).bind(3, time);
        page.step();
        IndexedPage indexed { page.integer(0), url, page.text(1), page.integer(2), page.integer(3) };
        // The row was copied out above, so the statement can be ended; SQLite refuses to commit
        // while a writing statement is still in progress.
        page.run();
        Statement visit(store.connection, "INSERT INTO visits (page, time) VALUES (?1, ?2)");
        visit.bind(1, indexed.id).bind(2, time).run();
        transaction.commit();
        followOwnWrite(store, [&](HistoryIndex& index) { indexPage(index, indexed); });
        return JSON { { "ok", true } };
    });
}

// An address with no page updates no row, still answers ok and leaves the index alone. The count
// and date are returned because indexPage overwrites them too.
JSON setTitle(Store& store, const std::string& url, const std::string& title)
{
    return answerStoreCall(store, [&] {
        WriteTransaction transaction(store.connection);
        Statement update(store.connection, "UPDATE pages SET title = ?1 WHERE url = ?2 RETURNING id, visitCount, lastVisited");
        update.bind(1, title).bind(2, url);
        std::optional<IndexedPage> indexed;
        if (update.step())
            indexed = IndexedPage { update.integer(0), url, title, update.integer(1), update.integer(2) };
        update.run();
        transaction.commit();
        if (indexed)
            followOwnWrite(store, [&](HistoryIndex& index) { indexPage(index, *indexed); });
        return JSON { { "ok", true } };
    });
}

JSON getRecentHistory(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::int64_t limit = limitArgument(arguments, defaultLimit);
        Statement query(store.connection,
            "SELECT url, title, visitCount, lastVisited FROM pages ORDER BY lastVisited DESC, id DESC LIMIT ?1");
        query.bind(1, limit);
        JSON entries = JSON::array();
        while (query.step())
            entries.push_back(entryJSON(query, 0));
        return JSON { { "ok", true }, { "entries", entries } };
    });
}

JSON searchHistory(Store& store, const JSON& arguments, StoreTime now)
{
    return answerStoreCall(store, [&] {
        std::vector<std::u32string> typed = searchWords(requiredText(arguments, "query"));
        if (typed.empty())
            throw ToolError("the query has no words: give words from a page's title or address");
        std::int64_t limit = limitArgument(arguments, defaultLimit);
        std::vector<std::int64_t> ids = searchHistoryIndex(currentIndex(store), typed, static_cast<size_t>(limit), now);
        Statement query(store.connection, "SELECT url, title, visitCount, lastVisited FROM pages WHERE id = ?1");
        JSON entries = JSON::array();
        for (std::int64_t id : ids) {
            query.reset();
            query.bind(1, id);
            // Another connection may have deleted the page since the index was checked; it is
            // skipped, so fewer entries than the limit can come back.
            if (query.step())
                entries.push_back(entryJSON(query, 0));
        }
        return JSON { { "ok", true }, { "entries", entries } };
    });
}

JSON deleteHistoryURL(Store& store, const JSON& arguments)
{
    return answerStoreCall(store, [&] {
        std::string url = checkedVisitURL(requiredText(arguments, "url"));
        WriteTransaction transaction(store.connection);
        // The visits go with the page through ON DELETE CASCADE, which needs the foreign_keys
        // setting made in configure. The page's visitCount therefore stands for the number of
        // visits deleted.
        Statement remove(store.connection, "DELETE FROM pages WHERE url = ?1 RETURNING id, visitCount");
        remove.bind(1, url);
        std::int64_t pageId = 0, deleted = 0;
        if (remove.step()) {
            pageId = remove.integer(0);
            deleted = remove.integer(1);
        }
        remove.run();
        transaction.commit();
        if (pageId)
            followOwnWrite(store, [&](HistoryIndex& index) { unindexPage(index, pageId); });
        return JSON { { "ok", true }, { "deleted", deleted } };
    });
}

JSON deleteHistoryRange(Store& store, const JSON& arguments, StoreTime now)
{
    return answerStoreCall(store, [&] {
        std::optional<std::string> start = optionalText(arguments, "start");
        std::optional<std::string> end = optionalText(arguments, "end");
        if (!start && !end)
            throw ToolError("give start, end or both: deleting all history takes an explicit range");
        StoreTime first = start ? boundSpan("start", *start).first : std::numeric_limits<StoreTime>::min();
        StoreTime last = end ? boundSpan("end", *end).last : now;
        if (start && end && first > last)
            throw ToolError("start \"" + *start + "\" is after end \"" + *end + "\"");
        // Without an end the range runs to now: a start still to come names no time at all.
        if (start && !end && first > last)
            throw ToolError("start \"" + *start + "\" is after end, which is now (" + isoTime(now) + ") when end is not given");

        WriteTransaction transaction(store.connection);
        // Runs while the visits still exist, since it counts those about to go: a page with 5
        // visits, 2 of them in the range, drops to 3.
        Statement recount(store.connection, R"(
            UPDATE pages SET visitCount = visitCount
                - (SELECT count(*) FROM visits WHERE visits.page = pages.id AND visits.time BETWEEN ?1 AND ?2)
            WHERE id IN (SELECT page FROM visits WHERE time BETWEEN ?1 AND ?2))");
        recount.bind(1, first).bind(2, last).run();
        Statement remove(store.connection, "DELETE FROM visits WHERE time BETWEEN ?1 AND ?2");
        remove.bind(1, first).bind(2, last).run();
        // Read before the next DELETE, so it counts visits and not pages.
        std::int64_t deleted = changedRows(store.connection);
        // Pages left without visits go before the dates are redone: max() over no rows is NULL,
        // which lastVisited does not accept.
        Statement forget(store.connection, "DELETE FROM pages WHERE visitCount <= 0");
        forget.run();
        // Only a page whose latest visit fell in the range needs a new date. With visits at 100,
        // 200 and 300, deleting 250 to 350 gives 200, while deleting 150 to 250 leaves 300.
        Statement redate(store.connection, R"(
            UPDATE pages SET lastVisited = (SELECT max(time) FROM visits WHERE visits.page = pages.id)
            WHERE lastVisited BETWEEN ?1 AND ?2)");
        redate.bind(1, first).bind(2, last).run();
        transaction.commit();
        store.historyIndex.reset(); // many pages may have changed: built afresh at the next search
        return JSON { { "ok", true }, { "deleted", deleted } };
    });
}
