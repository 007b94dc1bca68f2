#include "app/store/historyindex.h"

#include "app/store/searchtext.h"

#include <algorithm>

namespace {

enum WordPlace : std::uint32_t { titlePlace, hostPlace, addressPlace };

// Longer words are identifiers and encoded data that nobody types; they would only swell the vocabulary.
constexpr size_t longestIndexedWord = 48;
constexpr size_t longestIndexedTitle = 1024;
constexpr size_t longestIndexedAddress = 2048;

// The first three letters (a scalar fits in 21 bits; 0 where the word is shorter).
std::uint64_t wordHead(std::u32string_view word)
{
    std::uint64_t head = 0;
    for (size_t index = 0; index < 3; ++index)
        head = head << 21 | (index < word.size() ? word[index] : 0);
    return head;
}

// The key is looked up through a string the caller keeps between words, so
// a word already known costs no allocation.
std::uint32_t wordNumber(HistoryIndex& index, std::u32string_view word, std::u32string& key)
{
    key.assign(word);
    auto [found, added] = index.wordNumbers.try_emplace(key, static_cast<std::uint32_t>(index.words.size()));
    if (added) {
        index.wordHeads.push_back(wordHead(word));
        index.words.emplace_back(word);
    }
    return found->second;
}

// The first three letters of a typed word, and how many it has.
struct TypedStart {
    char32_t first, second, third;
    size_t size;
};

TypedStart typedStart(std::u32string_view typed)
{
    auto at = [&](size_t index) { return index < typed.size() ? typed[index] : U'\0'; };
    return { at(0), at(1), at(2), typed.size() };
}

// Whether a word starting with these letters can match the typed word at
// all: a prefix has the typed word's first letters, and each kind of typo
// in the first two letters leaves two of them in known places.
bool mayMatch(const TypedStart& typed, std::uint64_t head)
{
    char32_t first = static_cast<char32_t>(head >> 42), second = static_cast<char32_t>(head >> 21 & 0x1fffff),
             third = static_cast<char32_t>(head & 0x1fffff);
    if (typed.size < 3) // no typo forgiven: the word starts with the typed letters
        return first == typed.first && (typed.size == 1 || second == typed.second);
    if (first == typed.first) // the same, or a typo at the second letter or later
        return second == typed.second || third == typed.third || second == typed.third || third == typed.second;
    return (second == typed.second && third == typed.third) // the first letter wrong
        || (first == typed.second && second == typed.third)  // an extra letter before it
        || (second == typed.first && third == typed.second)  // the first letter missing
        || (second == typed.first && first == typed.second); // the first two swapped
}

void compact(HistoryIndex& index)
{
    std::vector<std::uint32_t> codes;
    codes.reserve(index.codes.size() - index.unusedCodes);
    for (HistoryIndex::Page& page : index.pages) {
        std::uint32_t first = static_cast<std::uint32_t>(codes.size());
        codes.insert(codes.end(), index.codes.begin() + page.firstCode, index.codes.begin() + page.firstCode + page.codeCount);
        page.firstCode = first;
    }
    index.codes = std::move(codes);
    index.unusedCodes = 0;
}

void noteUnused(HistoryIndex& index, size_t count)
{
    index.unusedCodes += count;
    if (index.unusedCodes > 4096 && index.unusedCodes > index.codes.size() / 2)
        compact(index);
}

void addWords(HistoryIndex& index, std::vector<std::uint32_t>& codes, std::string_view text, WordPlace place)
{
    std::u32string key;
    forEachSearchWord(text, [&](std::u32string_view word) {
        if (word.size() <= longestIndexedWord)
            codes.push_back(wordNumber(index, word, key) << 2 | place);
    });
}

std::vector<std::uint32_t> pageWords(HistoryIndex& index, const IndexedPage& page)
{
    std::vector<std::uint32_t> codes;
    addWords(index, codes, std::string_view(page.title).substr(0, longestIndexedTitle), titlePlace);
    std::string_view url = std::string_view(page.url).substr(0, longestIndexedAddress);
    std::string_view host = urlHost(url);
    addWords(index, codes, host, hostPlace);
    // The address after its host, or all of it when it has none (about:, data:).
    std::string_view rest = host.empty() ? url : url.substr(static_cast<size_t>(host.data() - url.data()) + host.size());
    addWords(index, codes, rest, addressPlace);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

int matchScore(WordMatch match, std::uint32_t place)
{
    static const int byMatch[] = { 0, 2, 4, 6, 8 }; // none, typoPrefix, typo, prefix, exact
    int score = byMatch[static_cast<int>(match)];
    return score == 0 || place == addressPlace ? score : score + 1;
}

// How often and how lately: visits count in full for four days, then less and less.
double frecency(std::int64_t visitCount, StoreTime lastVisited, StoreTime now)
{
    double ageInDays = static_cast<double>(now - lastVisited) / 86'400'000.0;
    double weight = ageInDays <= 4 ? 1.0 : ageInDays <= 14 ? 0.7 : ageInDays <= 31 ? 0.5 : ageInDays <= 90 ? 0.3 : 0.1;
    return static_cast<double>(visitCount) * weight;
}

} // namespace

void indexPage(HistoryIndex& index, const IndexedPage& page)
{
    std::vector<std::uint32_t> codes = pageWords(index, page);
    auto [found, added] = index.pagePositions.try_emplace(page.id, index.pages.size());
    if (added)
        index.pages.push_back({ page.id });
    HistoryIndex::Page& indexed = index.pages[found->second];
    indexed.visitCount = page.visitCount;
    indexed.lastVisited = page.lastVisited;
    auto oldCodes = index.codes.begin() + indexed.firstCode;
    if (!added && std::equal(codes.begin(), codes.end(), oldCodes, oldCodes + indexed.codeCount))
        return; // a visit that changed no words
    std::uint32_t oldCount = indexed.codeCount;
    if (!added && codes.size() <= oldCount) {
        std::copy(codes.begin(), codes.end(), oldCodes);
    } else {
        indexed.firstCode = static_cast<std::uint32_t>(index.codes.size());
        index.codes.insert(index.codes.end(), codes.begin(), codes.end());
    }
    indexed.codeCount = static_cast<std::uint32_t>(codes.size());
    noteUnused(index, oldCount - (codes.size() <= oldCount ? codes.size() : 0));
}

void unindexPage(HistoryIndex& index, std::int64_t pageId)
{
    auto found = index.pagePositions.find(pageId);
    if (found == index.pagePositions.end())
        return;
    size_t position = found->second;
    std::uint32_t count = index.pages[position].codeCount;
    index.pagePositions.erase(found);
    if (position + 1 != index.pages.size()) {
        index.pages[position] = index.pages.back();
        index.pagePositions[index.pages[position].id] = position;
    }
    index.pages.pop_back();
    noteUnused(index, count);
}

std::vector<std::int64_t> searchHistoryIndex(const HistoryIndex& index, const std::vector<std::u32string>& typed,
    std::size_t limit, StoreTime now)
{
    size_t vocabularySize = index.words.size();
    // matches[t * vocabularySize + w]: how typed word t matches word w;
    // matchesAny, a bit per word: whether it matches any typed word (small
    // enough to stay in the nearest cache while every page is swept).
    std::vector<WordMatch> matches(typed.size() * vocabularySize, WordMatch::none);
    std::vector<std::uint64_t> matchesAny(vocabularySize / 64 + 1);
    auto matchesAnyTyped = [&](std::uint32_t code) { return (matchesAny[code >> 8] >> (code >> 2 & 63)) & 1; };
    for (size_t t = 0; t < typed.size(); ++t) {
        WordMatch* row = matches.data() + t * vocabularySize;
        const TypedStart start = typedStart(typed[t]);
        for (size_t w = 0; w < vocabularySize; ++w) {
            if (!mayMatch(start, index.wordHeads[w]))
                continue;
            row[w] = matchWord(typed[t], index.words[w]);
            if (row[w] != WordMatch::none)
                matchesAny[w / 64] |= std::uint64_t(1) << (w % 64);
        }
    }

    struct Candidate {
        int score;
        double frecency;
        StoreTime lastVisited;
        std::int64_t id;
    };
    std::vector<Candidate> candidates;
    std::vector<int> best(typed.size());
    for (const HistoryIndex::Page& page : index.pages) {
        const std::uint32_t* first = index.codes.data() + page.firstCode;
        const std::uint32_t* end = first + page.codeCount;
        // Most pages match no typed word at all: pass over them on one lookup a word.
        const std::uint32_t* code = first;
        while (code != end && !matchesAnyTyped(*code))
            ++code;
        if (code == end)
            continue;
        std::fill(best.begin(), best.end(), 0);
        for (; code != end; ++code) {
            if (!matchesAnyTyped(*code))
                continue;
            const WordMatch* match = matches.data() + (*code >> 2);
            for (size_t t = 0; t < typed.size(); ++t, match += vocabularySize) {
                if (*match != WordMatch::none)
                    best[t] = std::max(best[t], matchScore(*match, *code & 3));
            }
        }
        int score = 0;
        for (int wordScore : best) {
            if (wordScore == 0) {
                score = 0;
                break;
            }
            score += wordScore;
        }
        if (score > 0)
            candidates.push_back({ score, frecency(page.visitCount, page.lastVisited, now), page.lastVisited, page.id });
    }

    auto better = [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.frecency != b.frecency)
            return a.frecency > b.frecency;
        if (a.lastVisited != b.lastVisited)
            return a.lastVisited > b.lastVisited;
        return a.id > b.id;
    };
    size_t kept = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(), better);
    std::vector<std::int64_t> ids;
    for (size_t index = 0; index < kept; ++index)
        ids.push_back(candidates[index].id);
    return ids;
}
