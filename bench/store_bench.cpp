// The history tools over 100,000 recorded visits, as the app runs them: one
// store kept open, a call at a time. Two histories: a person's usual one (a
// few thousand distinct pages, some visited very often) and one of many
// distinct pages (nearly every visit a new address). Each repetition is one
// call, so the median is the figure to read; the goal is under 20 ms a call.
// The reference in the same run is the plain way to search: SQLite matching
// LIKE '%word%' on every title and address, most visited first.
#include "app/store/history.h"
#include "tests/support/toolrun.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using platform::JSON;

namespace {

// This is both the length of record's loop and the threshold that makes every visit a new page,
// which is how main asks for the history of many addresses. It is tied to the 155,000 ms step in
// record: 100,000 steps make about 179.4 days, just inside the 180 days that record goes back.
// Above 100,335 visits the last ones would be dated in the future.
constexpr int visitCount = 100'000;

// Pages are built from this list by index, so adding, removing or reordering a word changes every
// generated history. The words in the LIKE reference (github, issue, react, hooks, linux, kernel)
// have to stay here, or its patterns lose most of their matches.
const char* const words[] = {
    "about", "account", "action", "active", "add", "address", "advanced", "algorithm", "analysis", "android", "api",
    "apple", "application", "array", "article", "async", "audio", "auth", "automation", "backup", "bank", "basic",
    "battery", "beach", "best", "bike", "binary", "blog", "book", "bread", "browser", "budget", "buffer", "bug",
    "build", "cache", "calendar", "camera", "car", "career", "cargo", "chart", "cheap", "chicken", "city", "class",
    "climate", "cloud", "code", "coffee", "color", "command", "compiler", "concert", "config", "container", "cookie",
    "course", "css", "data", "database", "date", "debug", "deploy", "design", "dinner", "docker", "docs", "download",
    "driver", "easy", "economy", "editor", "election", "email", "energy", "engine", "error", "event", "example",
    "exception", "family", "fast", "file", "film", "finance", "fix", "flight", "font", "food", "football", "form",
    "framework", "free", "function", "game", "garden", "git", "github", "golang", "google", "graph", "guide",
    "guitar", "hash", "health", "history", "holiday", "home", "hooks", "hotel", "house", "how", "image", "index",
    "insurance", "install", "interview", "issue", "java", "javascript", "job", "json", "kernel", "keyboard", "kotlin",
    "lambda", "language", "laptop", "layout", "learn", "library", "linux", "list", "local", "login", "loop", "machine",
    "map", "market", "math", "memory", "menu", "merge", "method", "migration", "mobile", "model", "module", "money",
    "monitor", "mortgage", "movie", "music", "network", "news", "node", "notes", "object", "online", "open", "order",
    "package", "parse", "password", "pasta", "performance", "phone", "photo", "pizza", "plugin", "podcast", "pointer",
    "policy", "politics", "post", "price", "print", "privacy", "promise", "python", "query", "queue", "random", "react",
    "recipe", "regex", "release", "remote", "render", "rent", "report", "request", "review", "router", "rust", "salad",
    "sale", "schedule", "school", "science", "screen", "script", "search", "security", "server", "shell", "shop",
    "size", "soccer", "socket", "software", "song", "sort", "soup", "space", "sql", "sqlite", "stack", "startup",
    "storage", "stream", "string", "style", "swift", "sync", "table", "tax", "team", "template", "terminal", "test",
    "text", "theme", "thread", "ticket", "time", "tool", "train", "travel", "tree", "tutorial", "type", "typescript",
    "update", "upload", "user", "value", "vector", "video", "vim", "weather", "web", "window", "wine", "work", "world",
    "write", "yoga", "zone",
};

// Changes only a leading ASCII a to z, so "api" becomes "Api", while an empty word or one that
// starts with anything else comes back as it was. The word is taken by value, so the caller's copy
// keeps its lower case for use in the address.
std::string capitalised(std::string word)
{
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// Nothing keeps two generated pages from sharing an address, so the number of Page objects is an
// upper bound on the distinct addresses.
struct Page {
    std::string url, title;
};

// One made-up page in the shape of a well-known site's pages.
Page makePage(std::mt19937& random)
{
    // std::size on the array itself gives the number of words, so the index stays in range when
    // the list grows.
    auto word = [&] { return std::string(words[random() % std::size(words)]); };
    // Gives 0 to below - 1, so number(5000) ends at 4999; below must be above zero because it is
    // the divisor.
    auto number = [&](int below) { return std::to_string(random() % static_cast<unsigned>(below)); };
    // The declarators are evaluated from left to right, so the four words come from the generator
    // in a fixed order. The braced returns below keep this up: the address is evaluated before the
    // title, and neither contains more than one draw of its own. A seed therefore gives the same
    // page each time.
    std::string a = word(), b = word(), c = word(), d = word();
    // The remainder 7 has no case of its own and lands in default, so the eight shapes are equally
    // likely. A further shape needs both a new case and a larger divisor.
    switch (random() % 8) {
    case 0:
        return { "https://github.com/" + a + "/" + b + "-" + c + "/issues/" + number(5000),
            capitalised(c) + " " + d + " fails after " + word() + " · Issue · " + a + "/" + b + "-" + c };
    case 1: {
        std::string id = number(80'000'000);
        return { "https://stackoverflow.com/questions/" + id + "/how-to-" + a + "-" + b + "-in-" + c,
            "How to " + a + " " + b + " in " + c + " - Stack Overflow" };
    }
    case 2:
        return { "https://en.wikipedia.org/wiki/" + capitalised(a) + "_" + b, capitalised(a) + " " + b + " - Wikipedia" };
    case 3: {
        // The array holds 64 characters and a terminating NUL, so the draw below uses 64;
        // std::size would give 65 and could put a NUL into the address.
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
        std::string id;
        for (int index = 0; index < 11; ++index)
            id += alphabet[random() % 64];
        return { "https://www.youtube.com/watch?v=" + id, capitalised(a) + " " + b + " " + c + " - YouTube" };
    }
    case 4:
        return { "https://developer.mozilla.org/en-US/docs/Web/API/" + capitalised(a) + capitalised(b),
            capitalised(a) + capitalised(b) + " - Web APIs | MDN" };
    case 5:
        return { "https://news.ycombinator.com/item?id=" + number(40'000'000), capitalised(a) + " " + b + " " + c + " " + d + " | Hacker News" };
    case 6:
        return { "https://www." + a + b + ".com/" + c + "/" + d + "-" + number(1000),
            capitalised(c) + " " + d + ": the " + word() + " guide | " + capitalised(a) + capitalised(b) };
    // The address depends on one word alone, so this shape can give no more addresses than there
    // are words, while the titles over one address vary. Such repeats keep the history of many
    // addresses below one address per visit.
    default:
        return { "https://docs.python.org/3/library/" + a + ".html", a + " — " + capitalised(b) + " " + c + " — Python 3 documentation" };
    }
}

// One recorded history, shared by all benchmarks registered for it. Members are destroyed in
// reverse order, so the store goes before the folder that holds its database file; keep folder
// first. The reference connection is a raw handle that main closes.
struct History {
    TemporaryDirectory folder;
    std::string path;
    std::unique_ptr<Store> store;
    sqlite3* reference = nullptr; // a plain connection for the LIKE reference
};

// Records visitCount visits over half a year. With few distinct pages, the
// visits favour some pages heavily; otherwise nearly every visit is new.
void record(History& history, size_t distinctPages)
{
    history.path = (history.folder.path / "history.sqlite").string();
    history.store = std::make_unique<Store>(history.path);
    // The seed is the page limit, so each of the two histories has its own sequence and gets the
    // same one again on the next run.
    std::mt19937 random(distinctPages);
    std::vector<Page> pages;
    std::uniform_real_distribution<double> unit(0, 1);
    // StoreTime counts milliseconds here, with 86,400,000 to a day. Converting 180 first keeps the
    // product out of plain int, which 15,552,000,000 would overflow.
    StoreTime start = currentStoreTime() - StoreTime(180) * 86'400'000;
    // Taken after the store is open, so the printed rate leaves out opening it but includes making
    // the pages.
    auto began = std::chrono::steady_clock::now();
    for (int visit = 0; visit < visitCount; ++visit) {
        size_t index;
        // With a limit of visitCount or more, each visit adds a page and the other branch is never
        // reached. With 3,000, about one visit in five adds a page until the limit is met, after
        // roughly 15,000 visits, and the rest are revisits. The test for an empty list forces a
        // page on the first visit, when there is nothing to revisit.
        if (pages.size() < distinctPages && (distinctPages >= visitCount || unit(random) < 0.2 || pages.empty())) {
            pages.push_back(makePage(random));
            index = pages.size() - 1;
        } else {
            // Cubing a number between 0 and 1 pulls it towards 0, so the earliest pages get most
            // of the revisits. With 3,000 pages a draw of 0.5 gives 0.125 and index 375, so half
            // of the revisits fall on the first eighth of the pages.
            double skewed = unit(random);
            index = static_cast<size_t>(skewed * skewed * skewed * static_cast<double>(pages.size()));
        }
        // Visits are recorded in rising time order, 155 seconds apart, and the last one lies about
        // 14.5 hours before the start of the recording.
        StoreTime time = start + StoreTime(visit) * 155'000;
        JSON answer = recordVisit(*history.store, pages[index].url, time, pages[index].title);
        // An answer without "ok" ends the program, since main does not catch the exception;
        // figures over a partly filled history would mean nothing.
        if (!answer.contains("ok"))
            throw std::runtime_error("recording a visit failed: " + answer.dump());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Opened only after all visits are recorded, and kept open for likeScanReference. The count
    // comes from the table and not from pages.size(), because generated addresses can repeat.
    sqlite3_open(history.path.c_str(), &history.reference);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(history.reference, "SELECT count(*) FROM pages", -1, &count, nullptr);
    sqlite3_step(count);
    std::fprintf(stderr, "%d visits to %lld distinct addresses recorded in %.1f s (%.0f visits a second)\n", visitCount,
        static_cast<long long>(sqlite3_column_int64(count, 0)), seconds, visitCount / seconds);
    // A connection with an unfinalised statement cannot be closed by sqlite3_close, which main
    // calls at the end.
    sqlite3_finalize(count);
}

// Both are null until main has recorded the histories, and then point at its local objects, which
// stay alive until the benchmarks have run.
History* fewDistinct = nullptr;
History* manyDistinct = nullptr;

// What people type: whole words, prefixes, and words with a typo.
const char* const queries[] = {
    "github issue", "stack overflow json", "wikipedia histroy", "pyton docs", "youtube music video",
    "react hooks", "mdn promise", "how to parse", "linux kernel", "recipe chiken",
};

// Uses the store that is already open. The index is built by the first search on it, so that cost
// falls on one repetition out of 200 and hardly touches the median.
void searchHistoryCall(benchmark::State& state, History* history)
{
    size_t next = 0;
    for (auto _ : state) {
        JSON answer = searchHistory(*history->store, { { "query", queries[next++ % std::size(queries)] } });
        if (!answer.contains("ok"))
            state.SkipWithError(answer.dump().c_str());
    }
}

// With no arguments the call must return exactly 20 entries, which both histories can fill. A
// change to the default number of entries makes this benchmark report an error. The size is read
// only once "ok" is present, so a failed answer is reported and not searched for entries.
void recentHistoryCall(benchmark::State& state, History* history)
{
    for (auto _ : state) {
        JSON answer = getRecentHistory(*history->store, JSON::object());
        if (!answer.contains("ok") || answer.at("entries").size() != 20)
            state.SkipWithError(answer.dump().c_str());
    }
}

// The first search after the store opens builds the in-memory index.
void firstSearchAfterOpening(benchmark::State& state, History* history)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The old store is closed explicitly because make_unique would otherwise build the new one
        // before the assignment destroyed the old, leaving two open on the same file. Both steps
        // are untimed, so the figure is the search with its index build.
        history->store.reset();
        history->store = std::make_unique<Store>(history->path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(searchHistory(*history->store, { { "query", "github issue" } }));
    }
}

// Closing happens while the timer is paused, and the pointer is then null, so the timed assignment
// does nothing but open. The new store is left open in the history for whatever runs next.
void openingTheStore(benchmark::State& state, History* history)
{
    for (auto _ : state) {
        state.PauseTiming();
        history->store.reset();
        state.ResumeTiming();
        history->store = std::make_unique<Store>(history->path);
    }
}

// The reference: every word LIKE '%word%' in the title or address, the
// most visited first, which reads every page as a search must.
void likeScanReference(benchmark::State& state, History* history)
{
    // Prepared outside the loop, so the timing covers binding and reading rows but not parsing the
    // SQL. ?1 and ?2 each appear twice, so one bound pattern is tried on both title and address.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(history->reference,
        "SELECT url, title, visitCount, lastVisited FROM pages"
        " WHERE (title LIKE ?1 OR url LIKE ?1) AND (title LIKE ?2 OR url LIKE ?2)"
        " ORDER BY visitCount DESC LIMIT 20",
        -1, &statement, nullptr);
    // This local list hides the file's word list inside the function. The patterns are string
    // literals, which live as long as the program, so SQLITE_STATIC can tell SQLite to keep the
    // pointers without copying.
    const std::pair<const char*, const char*> words[] = { { "%github%", "%issue%" }, { "%react%", "%hooks%" }, { "%linux%", "%kernel%" } };
    size_t next = 0;
    for (auto _ : state) {
        const auto& [first, second] = words[next++ % std::size(words)];
        // SQLite refuses new bindings on a statement that has been stepped and not reset. On the
        // first pass the reset has no effect.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, first, -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, second, -1, SQLITE_STATIC);
        int rows = 0;
        // Stepping on until no row is left makes SQLite produce the whole result, at most 20 rows
        // because of the LIMIT.
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(statement);
}

// Registers the five benchmarks for one history under names such as
// "search_history/few_addresses". One iteration per repetition makes each sample a single call.
// The two that replace the store are registered last, so the others run on the store that record
// opened; they repeat 5 times and not 200, as each repetition opens the database again.
void registerFor(const std::string& name, History* history)
{
    auto perCall = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    perCall(benchmark::RegisterBenchmark(("search_history/" + name).c_str(), searchHistoryCall, history));
    perCall(benchmark::RegisterBenchmark(("get_recent_history/" + name).c_str(), recentHistoryCall, history));
    perCall(benchmark::RegisterBenchmark(("reference_like_scan/" + name).c_str(), likeScanReference, history));
    benchmark::RegisterBenchmark(("first_search_after_opening/" + name).c_str(), firstSearchAfterOpening, history)
        ->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("opening_the_store/" + name).c_str(), openingTheStore, history)
        ->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// Both histories are recorded before anything is registered, even if a filter on the command line
// selects benchmarks for just one. They are locals of main, so they outlive the run that uses
// their addresses.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    History few, many;
    record(few, 3'000);
    record(many, visitCount);
    fewDistinct = &few;
    manyDistinct = &many;
    registerFor("few_addresses", fewDistinct);
    registerFor("many_addresses", manyDistinct);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204,800 prints as 200 MB. It is the peak of the whole
    // process, recording included, and not of the searches alone.
    std::fprintf(stderr, "peak resident memory: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    // The reference connections are closed here, before the histories go out of scope and take
    // their folders with them.
    sqlite3_close(few.reference);
    sqlite3_close(many.reference);
    return 0;
}
