// The history search index, kept in memory beside the connection. Every
// page's words (from its title, its host and the rest of its address) are
// numbered in one shared vocabulary, so a search compares each typed word
// once with each distinct word, then only looks up numbers page by page.
// Whoever holds the index keeps it in step with the file: history.cpp builds
// it at the first search, applies this connection's own writes to it, and
// builds it afresh when another connection has written.
#pragma once

#include "app/store/storetime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct IndexedPage {
    std::int64_t id = 0;
    std::string url;
    std::string title;
    std::int64_t visitCount = 0;
    StoreTime lastVisited = 0;
};

struct HistoryIndex {
    std::int64_t dataVersion = 0; // the file's data_version the index matches

    std::vector<std::u32string> words; // the vocabulary, by word number
    // Each word's first three letters, packed 21 bits each: most words are
    // ruled out by these alone, without reaching for the word itself.
    std::vector<std::uint64_t> wordHeads;
    std::unordered_map<std::u32string, std::uint32_t> wordNumbers;

    struct Page {
        std::int64_t id = 0;
        std::int64_t visitCount = 0;
        StoreTime lastVisited = 0;
        std::uint32_t firstCode = 0; // the page's words: codes[firstCode, firstCode + codeCount)
        std::uint32_t codeCount = 0;
    };
    std::vector<Page> pages;
    std::unordered_map<std::int64_t, std::size_t> pagePositions; // page id → index in pages
    // Every page's words side by side, so a search reads them in one sweep; a
    // code is word number << 2 | where on the page the word is.
    std::vector<std::uint32_t> codes;
    std::size_t unusedCodes = 0; // left behind by pages that changed or went
};

// Adds the page, or replaces what the index holds for it.
void indexPage(HistoryIndex& index, const IndexedPage& page);
void unindexPage(HistoryIndex& index, std::int64_t pageId);

// The ids of the pages that match every typed word, best first: by how well
// the words match (whole words before prefixes before forgiven typos, title
// and host before the rest of the address), then by how often and how lately
// the page was visited.
std::vector<std::int64_t> searchHistoryIndex(const HistoryIndex& index, const std::vector<std::u32string>& typed,
    std::size_t limit, StoreTime now);
