// The bookmarks and history store: the bookmark tree and its errors, search
// ranking over folded text, fuzzy history search, deleting history by range,
// and the database file itself: kept across reopening, shared by two
// connections writing at once, and moved aside when it is damaged.
#include "app/store/bookmarks.h"
#include "app/store/history.h"
#include "app/store/searchtext.h"
#include "app/store/storetime.h"
#include "tests/support/toolrun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <latch>
#include <map>
#include <thread>

using platform::JSON;

namespace {

// The store's side of each bookmark and history tool, by the tool's name, so
// that the tables below read as an agent's calls.
JSON call(Store& store, std::string_view tool, const JSON& arguments = JSON::object())
{
    using Run = JSON (*)(Store&, const JSON&);
    // The last two history tools that take a time are also called below with a fixed "now"; the
    // lambdas make the call without it, so that they fit the table's function type.
    static const std::pair<std::string_view, Run> tools[] = {
        {"get_bookmarks", getBookmarks},
        {"create_bookmark", createBookmark},
        {"remove_bookmark", removeBookmark},
        {"update_bookmark", updateBookmark},
        {"move_bookmark", moveBookmark},
        {"search_bookmarks", searchBookmarks},
        {"search_history", [](Store& store, const JSON& arguments) { return searchHistory(store, arguments); }},
        {"get_recent_history", getRecentHistory},
        {"delete_history_url", deleteHistoryURL},
        {"delete_history_range", [](Store& store, const JSON& arguments) { return deleteHistoryRange(store, arguments); }},
    };
    // A name missing from the table throws outside the try below. A mistyped tool name therefore
    // breaks the test, and cannot pass for an error answer that some row expects.
    auto row = std::find_if(std::begin(tools), std::end(tools), [&](const auto& entry) { return entry.first == tool; });
    if (row == std::end(tools))
        throw std::logic_error("no store tool " + std::string(tool));
    // As the agent is answered.
    try {
        // Only a ToolError becomes an answer. Other exceptions, such as a StoreError, go through
        // and fail the test.
        return row->second(store, arguments);
    } catch (const ToolError& failure) {
        return {{"error", failure.what()}};
    }
}

StoreTime at(const std::string& text)
{
    // A text names a span of time, and this takes its start: "2026-12-01" gives midnight UTC. Text
    // that is refused has no span, and value() then throws.
    return readTimeBound(text).span.value().first;
}

// get_bookmarks as lines "type title <folder>", for comparing whole trees.
std::vector<std::string> tree(Store& store)
{
    // The lines keep the order of the answer, so comparing trees checks order as well as nesting.
    // A line names only the folder directly around the entry, not the whole path.
    JSON answer = call(store, "get_bookmarks");
    std::vector<std::string> lines;
    for (const JSON& bookmark : answer.at("bookmarks"))
        lines.push_back(bookmark.at("type").get<std::string>() + " " + bookmark.at("title").get<std::string>() + " <"
            + bookmark.at("folder").get<std::string>() + ">");
    return lines;
}

std::vector<std::string> titles(const JSON& answer)
{
    std::vector<std::string> result;
    for (const JSON& bookmark : answer.at("bookmarks"))
        result.push_back(bookmark.at("title"));
    return result;
}

std::vector<std::string> urls(const JSON& answer)
{
    std::vector<std::string> result;
    for (const JSON& entry : answer.at("entries"))
        result.push_back(entry.at("url"));
    return result;
}

std::string idOf(const JSON& answer)
{
    // An error answer has no "bookmark", so at() throws and a failed setup step ends the test at
    // once.
    return answer.at("bookmark").at("id");
}

// Arguments whose "$name" strings stand for the id of the bookmark made under that name.
JSON withIds(JSON arguments, const std::map<std::string, std::string>& ids)
{
    // The arguments are a copy, so the replaced values do not reach the row. "$page" looks up
    // "page", and a name that was never stored throws.
    for (auto& [key, value] : arguments.items()) {
        if (value.is_string() && value.get<std::string>().starts_with("$"))
            value = ids.at(value.get<std::string>().substr(1));
    }
    return arguments;
}

std::string storePath(const TemporaryDirectory& folder)
{
    return (folder.path / "Bookmarks and History.sqlite").string();
}

} // namespace

TEST(StoreBookmarks, TreeOperations)
{
    TemporaryDirectory folder;
    // Locals are destroyed in reverse order, so the store goes before the folder that holds its
    // file. The other tests keep the same order.
    Store store(storePath(folder));

    JSON created = call(store, "create_bookmark", {{"title", "SQLite WAL"}, {"url", "https://www.sqlite.org/wal.html"}, {"folder", "Research"}});
    ASSERT_EQ(created.value("ok", false), true) << created;
    const JSON& bookmark = created.at("bookmark");
    EXPECT_TRUE(bookmark.at("id").get<std::string>().starts_with("bookmark-"));
    EXPECT_EQ(bookmark.at("type"), "bookmark");
    EXPECT_EQ(bookmark.at("url"), "https://www.sqlite.org/wal.html");
    EXPECT_EQ(bookmark.at("folder"), "Research"); // the missing folder was made
    std::string createdTime = bookmark.at("created");
    EXPECT_EQ(createdTime.size(), 24u) << createdTime; // 2026-03-01T12:34:56.789Z
    EXPECT_EQ(createdTime.back(), 'Z');
    std::string wal = idOf(created);

    JSON reading = call(store, "create_bookmark", {{"title", "Reading"}});
    EXPECT_EQ(reading.at("bookmark").at("type"), "folder");
    EXPECT_FALSE(reading.at("bookmark").contains("url"));
    // The padded, lower-case "  reading " has to find the folder "Reading" made above. If it made
    // a second folder, the tree below would have a line more.
    std::string creme = idOf(call(store, "create_bookmark",
        {{"title", "Crème brûlée"}, {"url", "https://en.wikipedia.org/wiki/Crème_brûlée"}, {"folder", "  reading "}}));
    call(store, "create_bookmark", {{"title", "Top link"}, {"url", "https://example.com/"}, {"folder", ""}});

    JSON moved = call(store, "move_bookmark", {{"id", idOf(reading)}, {"folder", "research"}});
    // The answer gives the folder's own title, not the spelling used in the call.
    EXPECT_EQ(moved.at("bookmark").at("folder"), "Research") << moved;
    // What a folder holds follows right after it, and a folder comes before the bookmarks beside
    // it: Reading stands before SQLite WAL although it was moved in later.
    EXPECT_EQ(tree(store), (std::vector<std::string> {
                               "folder Research <>",
                               "folder Reading <Research>",
                               "bookmark Crème brûlée <Reading>",
                               "bookmark SQLite WAL <Research>",
                               "bookmark Top link <>",
                           }));

    JSON updated = call(store, "update_bookmark", {{"id", wal}, {"title", "WAL mode"}, {"url", "https://sqlite.org/wal.html"}});
    EXPECT_EQ(updated.at("bookmark").at("title"), "WAL mode") << updated;
    EXPECT_EQ(updated.at("bookmark").at("url"), "https://sqlite.org/wal.html");
    // An update must not touch the time of creation.
    EXPECT_EQ(updated.at("bookmark").at("created"), createdTime);
    call(store, "update_bookmark", {{"id", idOf(reading)}, {"title", "Desserts"}});
    // An empty folder means the top level. Leaving the folder out means no move.
    JSON toTop = call(store, "update_bookmark", {{"id", creme}, {"folder", ""}});
    EXPECT_EQ(toTop.at("bookmark").at("folder"), "");
    call(store, "move_bookmark", {{"id", wal}, {"folder", "Desserts"}});
    // The moved bookmark goes to the end of its new level, after Top link, although it was created
    // earlier.
    EXPECT_EQ(tree(store), (std::vector<std::string> {
                               "folder Research <>",
                               "folder Desserts <Research>",
                               "bookmark WAL mode <Desserts>",
                               "bookmark Top link <>",
                               "bookmark Crème brûlée <>",
                           }));

    // Research is the first line of the tree just compared, so the first entry gives its id.
    std::string research = call(store, "get_bookmarks").at("bookmarks").at(0).at("id");
    // Removing a folder takes everything inside it and counts it all: Research, Desserts and WAL
    // mode make 3.
    EXPECT_EQ(call(store, "remove_bookmark", {{"id", research}}), (JSON {{"ok", true}, {"removed", 3}}));
    EXPECT_EQ(call(store, "remove_bookmark", {{"id", creme}}), (JSON {{"ok", true}, {"removed", 1}}));
    EXPECT_EQ(tree(store), std::vector<std::string> {"bookmark Top link <>"});
}

TEST(StoreBookmarks, ErrorsSayWhatToDoAndChangeNothing)
{
    TemporaryDirectory folder;
    Store store(storePath(folder));
    std::map<std::string, std::string> ids;
    ids["Research"] = idOf(call(store, "create_bookmark", {{"title", "Research"}}));
    ids["Inner"] = idOf(call(store, "create_bookmark", {{"title", "Inner"}, {"folder", "Research"}}));
    ids["page"] = idOf(call(store, "create_bookmark", {{"title", "A page"}, {"url", "https://example.org/"}, {"folder", "Inner"}}));
    // The page's own number under the prefix for folders. It must not be found, so an id's prefix
    // has to agree with the kind of entry.
    ids["pageAsFolder"] = "folder-" + ids["page"].substr(std::string("bookmark-").size());
    std::vector<std::string> before = tree(store);

    struct Case {
        std::string tool;
        JSON arguments;
        std::string error; // a part of the answer's error
    };
    // A folder title is taken across the whole tree and in any case: RESEARCH is refused inside
    // Inner, where nothing beside it has that title. That is what lets the tools name a folder by
    // its title alone. The moves of Research into itself or into Inner would cut a loop out of the
    // tree, and "Loop" into "loop" must not first create the folder it names.
    for (const Case& row : std::vector<Case> {
             {"create_bookmark", {{"title", "  "}}, "the title is empty"},
             {"create_bookmark", {{"title", "Research"}}, "already a folder titled \"Research\""},
             {"create_bookmark", {{"title", "RESEARCH"}, {"folder", "Inner"}}, "already a folder titled \"RESEARCH\""},
             {"create_bookmark", {{"title", "A page"}, {"url", " "}}, "the url is empty"},
             {"create_bookmark", {{"title", "Loop"}, {"folder", "loop"}}, "a folder cannot go into itself"},
             {"create_bookmark", {{"title", 7}}, "title must be a string"},
             {"update_bookmark", {{"id", "bookmark-999"}, {"title", "x"}}, "no bookmark or folder with the id \"bookmark-999\""},
             {"update_bookmark", {{"id", "$page"}}, "give title, url or folder"},
             {"update_bookmark", {{"id", "$Inner"}, {"url", "https://example.org/"}}, "is a folder, and folders have no url"},
             {"update_bookmark", {{"id", "$Inner"}, {"title", "research"}}, "already a folder titled \"research\""},
             {"update_bookmark", {{"id", "$Research"}, {"folder", "Inner"}}, "cannot go into a folder inside it"},
             {"move_bookmark", {{"id", "$Research"}, {"folder", "Research"}}, "a folder cannot go into itself"},
             {"move_bookmark", {{"id", "$Research"}, {"folder", "inner"}}, "\"inner\" is inside \"Research\""},
             {"move_bookmark", {{"id", "$page"}}, "give folder"},
             {"remove_bookmark", {{"id", "folder-abc"}}, "no bookmark or folder with the id"},
             {"remove_bookmark", {{"id", "$pageAsFolder"}}, "no bookmark or folder with the id"},
             {"remove_bookmark", JSON::object(), "give id"},
             {"search_bookmarks", {{"query", " ,. "}}, "the query has no words"},
         }) {
        JSON answer = call(store, row.tool, withIds(row.arguments, ids));
        // ASSERT, because reading "error" from a successful answer would throw. The message prints
        // the row as written, with its $names.
        ASSERT_TRUE(answer.contains("error")) << row.tool << " " << row.arguments << " answered " << answer;
        EXPECT_NE(answer.at("error").get<std::string>().find(row.error), std::string::npos) << answer;
        EXPECT_FALSE(answer.contains("ok"));
    }
    // Compared once after all rows, so a refused call that left something behind, such as a folder
    // made on the way, is caught here.
    EXPECT_EQ(tree(store), before);
}

TEST(StoreBookmarks, SearchFoldsCaseAndAccentsAndRanksTitlesFirst)
{
    TemporaryDirectory folder;
    Store store(storePath(folder));
    for (JSON arguments : std::vector<JSON> {
             {{"title", "Crème Brûlée"}, {"url", "https://en.wikipedia.org/wiki/Cr%C3%A8me_br%C3%BBl%C3%A9e"}, {"folder", "Recipes"}},
             {{"title", "Pancakes"}, {"url", "https://cooking.example.com/pancakes"}, {"folder", "Recipes"}},
             {{"title", "SQLite documentation"}, {"url", "https://www.sqlite.org/docs.html"}},
             {{"title", "Write-Ahead Logging"}, {"url", "https://www.sqlite.org/wal.html"}},
             {{"title", "CRÈME fraîche, a guide"}, {"url", "https://food.example.org/dairy"}},
         }) {
        // The first bookmark creates the folder Recipes, which the second reuses and one of the
        // queries then finds.
        ASSERT_TRUE(call(store, "create_bookmark", arguments).contains("ok"));
    }
    struct Case {
        std::string query;
        std::vector<std::string> titles;
    };
    // Each word of the query has to match somewhere, in any order: "sqlite wal" leaves out the
    // documentation page, which has no "wal". The words may come from different places, as in
    // "docs sqlite", where the path gives one and the title or host the other. What a folder holds
    // is found by the folder's title too.
    for (const Case& row : std::vector<Case> {
             {"creme", {"Crème Brûlée", "CRÈME fraîche, a guide"}},
             {"BRULEE", {"Crème Brûlée"}},
             {"fraiche", {"CRÈME fraîche, a guide"}},
             // The title before the host, the host before the rest of the address.
             {"sqlite", {"SQLite documentation", "Write-Ahead Logging"}},
             {"sqlite wal", {"Write-Ahead Logging"}},
             {"log", {"Write-Ahead Logging"}},
             {"cooking", {"Pancakes"}},
             // The folder itself first, then what it holds.
             {"recipes", {"Recipes", "Crème Brûlée", "Pancakes"}},
             {"docs sqlite", {"SQLite documentation"}},
             {"xyz", {}},
         }) {
        JSON answer = call(store, "search_bookmarks", {{"query", row.query}});
        // The lists are compared in order, so this checks the ranking and not just the set of
        // results.
        EXPECT_EQ(titles(answer), row.titles) << row.query << ": " << answer;
    }
}

TEST(StoreText, TypedWordsMatchPrefixesAndForgiveOneTypo)
{
    struct Case {
        std::string typed, word;
        WordMatch match;
    };
    // One slip is forgiven, but not in short words, where nearly anything would match: "prm" and
    // "ab" find nothing. For "prmo", swapping two letters gives "prom", the start of "promise", so
    // it counts as a typo and a prefix at once.
    for (const Case& row : std::vector<Case> {
             {"promise", "promise", WordMatch::exact},
             {"prom", "promise", WordMatch::prefix},
             {"promsie", "promise", WordMatch::typo},   // two letters swapped
             {"promse", "promise", WordMatch::typo},    // a letter missing
             {"promisse", "promise", WordMatch::typo},  // a letter extra
             {"promiss", "promise", WordMatch::typo},   // a letter wrong
             {"prmo", "promise", WordMatch::typoPrefix},
             {"xromise", "promise", WordMatch::typo},   // even the first letter
             {"prm", "promise", WordMatch::none},        // short words must start right
             {"pormsie", "promise", WordMatch::none},    // two typos
             {"ab", "ac", WordMatch::none},
             {"ab", "ba", WordMatch::none},
         }) {
        // The typed word comes first and the stored word second, and swapping them changes the
        // result: a typed "prom" is the start of "promise", but not the other way round. Both go
        // through searchWords, since matching works on folded text.
        EXPECT_EQ(matchWord(searchWords(row.typed).at(0), searchWords(row.word).at(0)), row.match) << row.typed << " " << row.word;
    }
    // Folding does more than drop accents: the ligature becomes two letters and ß becomes "ss".
    // The dash and the comma only separate words.
    EXPECT_EQ(searchWords("Crème BRÛLÉE — ﬁne, Straße"), (std::vector<std::u32string> {U"creme", U"brulee", U"fine", U"strasse"}));
    EXPECT_EQ(folderKey(" Café "), folderKey("CAFÉ"));
    // Folder keys ignore case and outer spaces but keep accents, unlike the words for searching.
    // The two kinds of folding must not be exchanged.
    EXPECT_NE(folderKey("Café"), folderKey("Cafe"));
}

TEST(StoreHistory, FuzzySearchAsPeopleType)
{
    TemporaryDirectory folder;
    Store store(storePath(folder));
    // Ranking depends on how long ago a page was visited, so the searches below get this fixed
    // time and not the clock's.
    StoreTime now = at("2026-03-10T12:00:00Z");
    struct Visits {
        std::string url, title;
        int count;
        std::string last;
    };
    for (const Visits& page : std::vector<Visits> {
             {"https://github.com/corvane/corvctl", "corvane/corvctl: drive the Corvane browser", 5, "2026-03-09T11:00:00Z"},
             {"https://developer.mozilla.org/en-US/docs/Web/JavaScript/Reference/Global_Objects/Promise", "Promise - JavaScript | MDN", 3, "2026-03-08T10:00:00Z"},
             {"https://en.wikipedia.org/wiki/Cr%C3%A8me_br%C3%BBl%C3%A9e", "Crème brûlée - Wikipedia", 1, "2026-02-01T10:00:00Z"},
             {"https://news.ycombinator.com/", "Hacker News", 10, "2026-03-10T09:00:00Z"},
             {"https://www.example.com/recipes/pancakes", "Fluffy Pancakes Recipe", 1, "2025-12-01T10:00:00Z"},
             {"https://example.org/solar", "Solar panels explained", 20, "2026-03-10T08:00:00Z"},
             {"https://docs.python.org/3/library/sqlite3.html", "sqlite3 — DB-API 2.0 interface for SQLite databases", 2, "2026-03-07T10:00:00Z"},
             {"https://www.sqlite.org/wal.html", "Write-Ahead Logging", 1, "2026-03-08T10:00:00Z"},
             {"https://blog.example.com/rust-1", "Rust notes", 2, "2025-06-01T10:00:00Z"},
             {"https://blog.example.com/rust-2", "Rust notes", 2, "2026-03-09T10:00:00Z"},
         }) {
        // Gives each visit a time of its own, oldest first, with the final one exactly at "last":
        // for a count of 3 the times are last - 2, last - 1 and last.
        for (int visit = page.count; visit >= 1; --visit)
            ASSERT_TRUE(recordVisit(store, page.url, at(page.last) - visit + 1, page.title).contains("ok"));
    }
    // A title that arrives after the visit.
    recordVisit(store, "https://tea.example.net/", at("2026-03-05T10:00:00Z"));
    // This search finds nothing because the page has no title yet. It also runs before setTitle,
    // so the new title has to reach a search that has already been used.
    EXPECT_EQ(call(store, "search_history", {{"query", "oolong"}}).at("entries"), JSON::array());
    setTitle(store, "https://tea.example.net/", "Oolong tea brewing");

    struct Case {
        std::string query;
        std::vector<std::string> urls;
    };
    const std::string promise = "https://developer.mozilla.org/en-US/docs/Web/JavaScript/Reference/Global_Objects/Promise";
    // The words of a query may come in any order and each may hold a typo of its own. "panc" is
    // the start of "pancakes" and one wrong letter away from the start of "panels", which is how
    // the solar page gets in at all; its 20 visits must not lift it above the true prefix.
    for (const Case& row : std::vector<Case> {
             {"promise mdn", {promise}},
             {"MDN Promise", {promise}},
             {"promsie", {promise}},
             {"javscript promise", {promise}},
             {"gihtub corvctl", {"https://github.com/corvane/corvctl"}},
             {"creme brulee", {"https://en.wikipedia.org/wiki/Cr%C3%A8me_br%C3%BBl%C3%A9e"}},
             {"hack", {"https://news.ycombinator.com/"}},
             {"pancaks recipe", {"https://www.example.com/recipes/pancakes"}},
             {"oolong", {"https://tea.example.net/"}},
             // A prefix beats a forgiven typo, however often the other page was visited.
             {"panc", {"https://www.example.com/recipes/pancakes", "https://example.org/solar"}},
             // Equal matches: the page visited more often first (both lately)...
             {"sqlite", {"https://docs.python.org/3/library/sqlite3.html", "https://www.sqlite.org/wal.html"}},
             // ...and of pages visited as often, the one visited lately.
             {"rust notes", {"https://blog.example.com/rust-2", "https://blog.example.com/rust-1"}},
             {"zzzz", {}},
         }) {
        JSON answer = searchHistory(store, {{"query", row.query}}, now);
        EXPECT_EQ(urls(answer), row.urls) << row.query << ": " << answer;
    }

    JSON found = searchHistory(store, {{"query", "corvane"}}, now);
    // Compared whole: the count is of visits and the time is that of the latest one, written with
    // milliseconds.
    EXPECT_EQ(found.at("entries"), (JSON::array({{{"url", "https://github.com/corvane/corvctl"},
                                       {"title", "corvane/corvctl: drive the Corvane browser"},
                                       {"lastVisited", "2026-03-09T11:00:00.000Z"},
                                       {"visitCount", 5}}})));
    EXPECT_EQ(urls(call(store, "search_history", {{"query", "e"}, {"limit", 2}})).size(), 2u);
    // JSON numbers may arrive as 3.0, and that still counts as a whole number.
    EXPECT_EQ(urls(call(store, "search_history", {{"query", "e"}, {"limit", 3.0}})).size(), 3u);
    // A limit of 0 is an error, not an empty list.
    EXPECT_EQ(call(store, "get_recent_history", {{"limit", 0}}), (JSON {{"error", "limit must be a whole number of 1 or more"}}));

    JSON recent = call(store, "get_recent_history", {{"limit", 3}});
    // Ordered by the latest visit alone: the page with 10 visits stands before the one with 20
    // because it was seen an hour later.
    EXPECT_EQ(urls(recent), (std::vector<std::string> {"https://news.ycombinator.com/", "https://example.org/solar", "https://github.com/corvane/corvctl"}));
    EXPECT_EQ(recent.at("entries").at(1).at("visitCount"), 20);
    // The ten pages of the table and the tea page. The list is of pages, so repeated visits add no
    // entries.
    EXPECT_EQ(call(store, "get_recent_history").at("entries").size(), 11u);

    // The number deleted is of visits, not pages.
    EXPECT_EQ(call(store, "delete_history_url", {{"url", "https://example.org/solar"}}), (JSON {{"ok", true}, {"deleted", 20}}));
    // The search has to forget the page as well: "panc" found it before the deletion.
    EXPECT_EQ(urls(call(store, "search_history", {{"query", "panc"}})), std::vector<std::string> {"https://www.example.com/recipes/pancakes"});
    // Deleting an address that is not there succeeds with 0, so a repeated call does no harm.
    EXPECT_EQ(call(store, "delete_history_url", {{"url", "https://example.org/solar"}}), (JSON {{"ok", true}, {"deleted", 0}}));
}

TEST(StoreHistory, TimeBoundsNameWholeDaysMinutesAndSeconds)
{
    struct Case {
        std::string text;
        std::string first, last; // empty: the text is refused
        std::string problem;
    };
    // The precision of the text sets the length of the span: a date covers a day, hours and
    // minutes cover a minute, and ".25" covers the ten milliseconds from .250 to .259. Digits
    // beyond milliseconds are cut, not rounded. The offset is subtracted to reach UTC, so 22:00 at
    // -0530 is 03:30 on the next day. A time without a zone is refused, since its meaning would
    // depend on the machine.
    for (const Case& row : std::vector<Case> {
             {"2026-12-01", "2026-12-01T00:00:00.000Z", "2026-12-01T23:59:59.999Z", ""},
             {"2024-02-29", "2024-02-29T00:00:00.000Z", "2024-02-29T23:59:59.999Z", ""},
             {"2026-12-01T09:30+02:00", "2026-12-01T07:30:00.000Z", "2026-12-01T07:30:59.999Z", ""},
             {"2026-12-01T09:30:15Z", "2026-12-01T09:30:15.000Z", "2026-12-01T09:30:15.999Z", ""},
             {"2026-12-01t09:30:15.25z", "2026-12-01T09:30:15.250Z", "2026-12-01T09:30:15.259Z", ""},
             {"2026-12-01T09:30:15.123456Z", "2026-12-01T09:30:15.123Z", "2026-12-01T09:30:15.123Z", ""},
             {"2026-12-01T22:00:00-0530", "2026-12-02T03:30:00.000Z", "2026-12-02T03:30:00.999Z", ""},
             {"2026-12-01T00:00:00+01", "2026-11-30T23:00:00.000Z", "2026-11-30T23:00:00.999Z", ""},
             {"2026-02-29", "", "", "names a day that does not exist"},
             {"2026-12-01T24:00Z", "", "", "names a time of day that does not exist"},
             {"2026-12-01T10:00", "", "", "has no time zone"},
             {"2026-12-01T10:00+2", "", "", "has a zone that is not Z or an offset"},
             {"yesterday", "", "", "is not a date or a date-time"},
             {"2026-12-1", "", "", "is not a date or a date-time"},
             {"2026-12-01T10Z", "", "", "is not a date or a date-time"},
             {"2026-12-01T10:00Z extra", "", "", "is not a date or a date-time"},
         }) {
        TimeBoundReading reading = readTimeBound(row.text);
        if (row.first.empty()) {
            EXPECT_FALSE(reading.span) << row.text;
            EXPECT_NE(reading.problem.find(row.problem), std::string::npos) << row.text << ": " << reading.problem;
        } else {
            // ASSERT guards the reading of the span in the next lines.
            ASSERT_TRUE(reading.span) << row.text << ": " << reading.problem;
            EXPECT_EQ(isoTime(reading.span->first), row.first) << row.text;
            EXPECT_EQ(isoTime(reading.span->last), row.last) << row.text;
        }
    }
}

TEST(StoreHistory, RangeDeletionKeepsBothBoundsInclusive)
{
    // One visit to each page, at the edges of 1 December; /both has one visit each side.
    const std::vector<std::pair<std::string, std::string>> visits = {
        {"https://example.org/a", "2026-11-30T23:59:59.999Z"},
        {"https://example.org/b", "2026-12-01T00:00:00.000Z"},
        {"https://example.org/c", "2026-12-01T12:00:00.000Z"},
        {"https://example.org/d", "2026-12-01T23:59:59.999Z"},
        {"https://example.org/e", "2026-12-02T00:00:00.000Z"},
        {"https://example.org/f", "2026-12-02T10:15:30.400Z"},
        {"https://example.org/both", "2026-11-29T08:00:00.000Z"},
        {"https://example.org/both", "2026-12-01T06:00:00.000Z"},
    };
    // This is the end of the range in rows that give none, and the limit for a start in the error
    // rows below.
    StoreTime now = at("2026-12-05T00:00:00Z");
    struct Case {
        JSON arguments;
        int deleted;
        std::vector<std::string> left; // the pages left, most recent first
    };
    // Start counts from the first instant of its span and end to the last of its own. In the first
    // row the same day on both sides covers all of 1 December: b, c, d and one visit to both. In
    // the fourth, 13:00+01:00 is 12:00Z, and the end runs to 12:00:59.999, so c goes. The fifth
    // catches f at 30.400 because the end second runs to .999. The last row misses b and d by one
    // millisecond each.
    for (const Case& row : std::vector<Case> {
             {{{"start", "2026-12-01"}, {"end", "2026-12-01"}}, 4, {"f", "e", "a", "both"}},
             {{{"start", "2026-12-01T12:00:00Z"}}, 4, {"both", "b", "a"}},
             {{{"end", "2026-11-30"}}, 2, {"f", "e", "d", "c", "both", "b"}},
             {{{"start", "2026-12-01T13:00+01:00"}, {"end", "2026-12-01T12:00Z"}}, 1, {"f", "e", "d", "both", "b", "a"}},
             {{{"start", "2026-12-02T10:15:30Z"}, {"end", "2026-12-02T10:15:30Z"}}, 1, {"e", "d", "c", "both", "b", "a"}},
             {{{"start", "2026-12-01T00:00:00.001Z"}, {"end", "2026-12-01T23:59:59.998Z"}}, 2, {"f", "e", "d", "b", "a", "both"}},
         }) {
        // Each row gets a store of its own, since the rows delete from the same set of visits.
        TemporaryDirectory folder;
        Store store(storePath(folder));
        for (const auto& [url, time] : visits)
            recordVisit(store, url, at(time));
        // Eight visits, but seven pages, as one page was visited twice. Searching before the
        // deletion makes sure that the deletion also has to update an index that already exists.
        ASSERT_EQ(searchHistory(store, {{"query", "example"}}).at("entries").size(), 7u); // builds the index
        JSON answer = deleteHistoryRange(store, row.arguments, now);
        EXPECT_EQ(answer, (JSON {{"ok", true}, {"deleted", row.deleted}})) << row.arguments;
        std::vector<std::string> left;
        // Keeps the part after the last slash, the short name that the rows use.
        for (const std::string& url : urls(call(store, "get_recent_history", {{"limit", 100}})))
            left.push_back(url.substr(url.rfind('/') + 1));
        EXPECT_EQ(left, row.left) << row.arguments;
        // The search must agree with the list: a page that lost its last visit is no longer found,
        // and one that kept a visit still is.
        EXPECT_EQ(searchHistory(store, {{"query", "example"}}).at("entries").size(), row.left.size()) << row.arguments;
    }

    // A page that keeps one of its two visits counts one, last seen at the one kept.
    TemporaryDirectory folder;
    Store store(storePath(folder));
    for (const auto& [url, time] : visits)
        recordVisit(store, url, at(time));
    // Removes everything from 1 December up to "now". What is left is the page a and the earlier
    // visit to both, which the last check of this test counts on.
    deleteHistoryRange(store, {{"start", "2026-12-01"}}, now);
    JSON both = searchHistory(store, {{"query", "both"}}).at("entries").at(0);
    EXPECT_EQ(both.at("visitCount"), 1);
    EXPECT_EQ(both.at("lastVisited"), "2026-11-29T08:00:00.000Z");

    struct ErrorCase {
        JSON arguments;
        std::string error;
    };
    // The order of the bounds is checked by instant and not by text: 11:00:00+01:00 is 10:00:00Z,
    // one second before its start. Without an end, a start in the future is an error too, and the
    // message gives the time it was compared with.
    for (const ErrorCase& row : std::vector<ErrorCase> {
             {JSON::object(), "give start, end or both"},
             {{{"start", "yesterday"}}, "start \"yesterday\" is not a date or a date-time"},
             {{{"end", "2026-13-01"}}, "end \"2026-13-01\" names a day that does not exist"},
             {{{"start", "2026-12-01T10:00"}, {"end", "2026-12-02"}}, "start \"2026-12-01T10:00\" has no time zone"},
             {{{"start", "2026-12-02"}, {"end", "2026-12-01"}}, "start \"2026-12-02\" is after end \"2026-12-01\""},
             {{{"start", "2026-12-01T10:00:01Z"}, {"end", "2026-12-01T11:00:00+01:00"}}, "is after end"},
             {{{"start", "2026-12-06"}}, "start \"2026-12-06\" is after end, which is now (2026-12-05T00:00:00.000Z) when end is not given"},
         }) {
        // Called directly because call() cannot pass a "now", so the ToolError has to be caught
        // here.
        try {
            JSON answer = deleteHistoryRange(store, row.arguments, now);
            ADD_FAILURE() << row.arguments << " answered " << answer;
        } catch (const ToolError& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.error), std::string::npos) << failure.what();
        }
    }
    // Still the two pages from before, so none of the refused ranges deleted anything.
    EXPECT_EQ(call(store, "get_recent_history").at("entries").size(), 2u);
}

TEST(StoreFile, TextWithQuotesAndSQLIsKeptAsText)
{
    TemporaryDirectory folder;
    Store store(storePath(folder));
    // The quote, the statement and the comment marks would end a string in SQL that was put
    // together from text, and % and _ are wildcards in LIKE.
    const std::string title = "O'Reilly \"quoted\" '); DROP TABLE bookmarks; -- \\ %_";
    const std::string url = "https://example.org/?q=1' OR '1'='1";
    JSON created = call(store, "create_bookmark", {{"title", title}, {"url", url}, {"folder", "a'); DROP TABLE pages; --"}});
    ASSERT_TRUE(created.contains("ok")) << created;
    EXPECT_EQ(created.at("bookmark").at("title"), title);
    EXPECT_EQ(created.at("bookmark").at("folder"), "a'); DROP TABLE pages; --");
    recordVisit(store, url, at("2026-03-01T10:00:00Z"), title);

    // The apostrophe separates words, so "reilly" is a word of its own.
    EXPECT_EQ(titles(call(store, "search_bookmarks", {{"query", "reilly"}})), std::vector<std::string> {title});
    JSON entry = call(store, "search_history", {{"query", "drop table"}}).at("entries").at(0);
    EXPECT_EQ(entry.at("title"), title);
    EXPECT_EQ(entry.at("url"), url);
    EXPECT_EQ(call(store, "delete_history_url", {{"url", url}}), (JSON {{"ok", true}, {"deleted", 1}}));
    // The folder and the bookmark: both are still listed, so the table survived the titles that
    // try to drop it.
    EXPECT_EQ(tree(store).size(), 2u);
}

TEST(StoreFile, EverythingIsThereAfterReopening)
{
    TemporaryDirectory folder;
    JSON bookmarks, history;
    {
        // The block ends the store's life, so that the next one really opens the file again.
        Store store(storePath(folder));
        call(store, "create_bookmark", {{"title", "Corvane"}, {"url", "https://corvane.app/"}, {"folder", "Tools"}});
        recordVisit(store, "https://corvane.app/", at("2026-03-01T10:00:00Z"), "Corvane");
        recordVisit(store, "https://corvane.app/", at("2026-03-02T10:00:00Z"));
        bookmarks = call(store, "get_bookmarks");
        // The query has two letters swapped, so the typo matching has to work on the reopened file
        // too.
        history = call(store, "search_history", {{"query", "corvnae"}});
    }
    Store reopened(storePath(folder));
    // Whole answers are compared, so ids, times and order have to survive as well.
    EXPECT_EQ(call(reopened, "get_bookmarks"), bookmarks);
    EXPECT_EQ(call(reopened, "search_history", {{"query", "corvnae"}}), history);
    EXPECT_EQ(history.at("entries").at(0).at("visitCount"), 2);
    // The mode the file was opened in is read back; where there is no file to share, it is not WAL.
    EXPECT_EQ(reopened.journalMode, "wal");
    EXPECT_EQ(Store(":memory:").journalMode, "memory");

    // A plain SQLite connection reads the settings from the file itself, independently of the
    // store's code.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(storePath(folder).c_str(), &raw), SQLITE_OK);
    auto single = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
        sqlite3_step(statement);
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // into a string first.
        std::string value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(single("PRAGMA journal_mode"), "wal");
    // The schema number is kept in the file's user_version, which a later test sets by hand.
    EXPECT_EQ(single("PRAGMA user_version"), std::to_string(storeSchemaVersion()));
    sqlite3_close(raw);
}

TEST(StoreFile, TwoConnectionsWritingAtOnceBothSucceed)
{
    TemporaryDirectory folder;
    // Two stores on one file stand for two processes: they share the database but nothing held in
    // memory.
    Store first(storePath(folder)), second(storePath(folder));
    recordVisit(first, "https://example.org/start", at("2026-03-01T00:00:00Z"), "Start");
    // One index is built before the writing starts and the other is not, so the searches at the
    // end cover both an index that has to catch up and one built afterwards.
    ASSERT_EQ(call(first, "search_history", {{"query", "start"}}).at("entries").size(), 1u); // first's index is built

    constexpr int writes = 60;
    // Neither thread starts until both have arrived, so that their writes really overlap.
    std::latch ready(2);
    // Each thread collects failures in a list of its own, which needs no lock. They are read only
    // after both threads have been joined.
    auto agent = [&](Store& store, const std::string& name, std::vector<JSON>& failures) {
        ready.arrive_and_wait();
        for (int index = 0; index < writes; ++index) {
            std::string number = std::to_string(index);
            JSON visit = recordVisit(store, "https://" + name + ".example.org/page-" + number, at("2026-03-02T00:00:00Z") + index, name + " page " + number);
            JSON bookmark = call(store, "create_bookmark", {{"title", name + " " + number}, {"url", "https://example.org/" + number}, {"folder", name}});
            for (const JSON& answer : {visit, bookmark}) {
                if (!answer.contains("ok"))
                    failures.push_back(answer);
            }
        }
    };
    std::vector<JSON> firstFailures, secondFailures;
    // std::thread copies its arguments, so the store and the list are wrapped in std::ref to reach
    // the originals.
    std::thread one(agent, std::ref(first), "alpha", std::ref(firstFailures));
    std::thread two(agent, std::ref(second), "beta", std::ref(secondFailures));
    one.join();
    two.join();
    EXPECT_EQ(firstFailures, std::vector<JSON> {});
    EXPECT_EQ(secondFailures, std::vector<JSON> {});

    // 60 bookmarks from each thread and the two folders, alpha and beta, make 122. Each folder was
    // named in 60 calls and must exist once.
    EXPECT_EQ(call(first, "get_bookmarks").at("bookmarks").size(), 2u * writes + 2);
    // 120 pages and the start page. The limit is set well above that so that it cuts nothing.
    EXPECT_EQ(call(second, "get_recent_history", {{"limit", 1000}}).at("entries").size(), 2u * writes + 1);
    // Each connection's search sees what the other wrote.
    EXPECT_EQ(call(first, "search_history", {{"query", "beta page"}, {"limit", 1000}}).at("entries").size(), std::size_t(writes));
    EXPECT_EQ(call(second, "search_history", {{"query", "alpha page"}, {"limit", 1000}}).at("entries").size(), std::size_t(writes));
    // Written after the first store has searched, so its index has to notice the other
    // connection's change once more.
    recordVisit(second, "https://example.org/late", at("2026-03-03T00:00:00Z"), "Late arrival");
    EXPECT_EQ(urls(call(first, "search_history", {{"query", "late arrival"}})), std::vector<std::string> {"https://example.org/late"});
}

TEST(StoreFile, ADamagedFileIsMovedAsideAndAFreshOneStarted)
{
    // A healthy file whose second page (the first table's) is then overwritten.
    auto brokenPage = [](const std::string& path) {
        {
            // The block closes the store before the bytes are read, so that the file is complete.
            Store store(path);
            call(store, "create_bookmark", {{"title", "Kept"}, {"url", "https://example.org/"}});
        }
        std::string bytes = readFile(path);
        // SQLite's pages are 4096 bytes by default, so this range is the second page. The header
        // on the first stays intact, and the damage shows only when the table is read. The check
        // against the size keeps a smaller file from being overrun.
        for (size_t offset = 4096; offset < 8192 && offset < bytes.size(); ++offset)
            bytes[offset] = static_cast<char>(0xA5);
        return bytes;
    };
    struct Case {
        std::string name;
        std::function<std::string(const std::string&)> damage; // writes nothing; gives the bytes for the file
        std::string walBytes;                                  // a -wal file beside it, when not empty
    };
    // The header row gives its length of 16 because the text ends in a zero byte that belongs to
    // SQLite's signature; without the length the string would stop before it. With the 84 bytes
    // after it, it has the 100 bytes of a database header and no page.
    for (const Case& row : std::vector<Case> {
             {"text", [](const std::string&) { return std::string("this is not a database, just some notes\n"); }, ""},
             {"garbage with a -wal file", [](const std::string&) { return std::string(8192, '\x17'); }, std::string(100, 'w')},
             {"a header and nothing else", [](const std::string&) { return std::string("SQLite format 3\0", 16) + std::string(84, '\xff'); }, ""},
             {"a broken page", brokenPage, ""},
         }) {
        TemporaryDirectory folder;
        std::string path = storePath(folder);
        // Runs first because the broken page needs a healthy file made at this path. Any -wal file
        // this leaves is then removed, so that it does not mix with the damaged bytes written
        // next.
        std::string bytes = row.damage(path);
        std::filesystem::remove(path + "-wal");
        writeFile(path, bytes);
        if (!row.walBytes.empty())
            writeFile(path + "-wal", row.walBytes);

        std::string movedTo;
        try {
            // The constructor throws even though it has moved the file out of the way, so that the
            // caller can tell the user what happened. Opening the same path again then succeeds,
            // as the fresh store below shows.
            Store store(path);
            ADD_FAILURE() << row.name << ": the damaged file opened";
        } catch (const StoreError& failure) {
            EXPECT_EQ(failure.kind, StoreError::Kind::damaged) << row.name;
            movedTo = failure.movedAsideTo;
            std::string message = failure.what();
            EXPECT_NE(message.find("is damaged or unreadable"), std::string::npos) << message;
            EXPECT_NE(message.find("moved aside to " + movedTo), std::string::npos) << message;
        }
        // An empty name means that the file opened or was not moved, and the reads below would
        // have no path.
        ASSERT_FALSE(movedTo.empty()) << row.name;
        // The moved file keeps its bytes, so whatever can still be rescued from it is there.
        EXPECT_EQ(readFile(movedTo), bytes) << row.name;
        if (!row.walBytes.empty()) {
            // The -wal file goes along under the same new name, since SQLite looks for it beside
            // its database by that name.
            EXPECT_EQ(readFile(movedTo + "-wal"), row.walBytes) << row.name;
        }
        // If the old -wal file stayed, it would lie beside the fresh database, to which it does
        // not belong.
        EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << row.name;

        Store fresh(path);
        // An exact comparison with an empty list: nothing of the damaged file comes over.
        EXPECT_EQ(call(fresh, "get_bookmarks"), (JSON {{"ok", true}, {"bookmarks", JSON::array()}})) << row.name;
        EXPECT_TRUE(call(fresh, "create_bookmark", {{"title", "New"}}).contains("ok")) << row.name;
    }

    // Damaged twice in the same second: the second file takes a name of its own.
    TemporaryDirectory folder;
    std::string path = storePath(folder);
    std::vector<std::string> moved;
    for (const std::string& bytes : {std::string("first notes"), std::string("second notes")}) {
        // The first pass moved its file away, so the path is free for the second. Both passes
        // normally fall within one second, where a name made from the time alone would repeat.
        writeFile(path, bytes);
        try {
            Store store(path);
        } catch (const StoreError& failure) {
            moved.push_back(failure.movedAsideTo);
        }
    }
    // ASSERT, because both names are looked up by index next.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NE(moved[0], moved[1]);
    EXPECT_EQ(readFile(moved[0]), "first notes");
    EXPECT_EQ(readFile(moved[1]), "second notes");
}

TEST(StoreFile, AFileFromANewerAppIsLeftAsItIs)
{
    TemporaryDirectory folder;
    std::string path = storePath(folder);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Builds a healthy database by hand whose schema number is far above the app's own.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE future (x); PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    // Read after closing, so that these are the final bytes to compare with at the end.
    std::string bytes = readFile(path);

    try {
        Store store(path);
        ADD_FAILURE() << "a file of schema 99 opened";
    } catch (const StoreError& failure) {
        // The kind is not "damaged": the file is fine and only this app cannot use it, so it must
        // not be moved aside or replaced.
        EXPECT_EQ(failure.kind, StoreError::Kind::failed);
        EXPECT_EQ(failure.movedAsideTo, "");
        EXPECT_NE(std::string(failure.what()).find("newer version of the app"), std::string::npos) << failure.what();
    }
    // The version has to be checked before anything is written. Even switching the file to WAL
    // would change its header and fail this comparison.
    EXPECT_EQ(readFile(path), bytes);
}
