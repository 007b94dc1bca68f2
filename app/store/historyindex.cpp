#include "app/store/historyindex.h"

#include "app/store/searchtext.h"

#include <algorithm>

namespace {

enum WordPlace : std::uint32_t { titlePlace, hostPlace, addressPlace };

// Longer words are identifiers and encoded data that nobody types; they would only swell the vocabulary.
constexpr size_t longestIndexedWord = 48;
constexpr size_t longestIndexedTitle = 1024;
constexpr size_t longestIndexedAddress = 2048;

std::uint32_t wordNumber(HistoryIndex& index, std::u32string&& word)
{
    auto [found, added] = index.wordNumbers.try_emplace(word, static_cast<std::uint32_t>(index.words.size()));
    if (added)
        index.words.push_back(std::move(word));
    return found->second;
}

void addWords(HistoryIndex& index, std::vector<std::uint32_t>& codes, std::string_view text, WordPlace place)
{
    for (std::u32string& word : searchWords(text)) {
        if (word.size() <= longestIndexedWord)
            codes.push_back(wordNumber(index, std::move(word)) << 2 | place);
    }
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
    codes.shrink_to_fit();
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
    HistoryIndex::Page indexed { page.id, page.visitCount, page.lastVisited, pageWords(index, page) };
    auto [found, added] = index.pagePositions.try_emplace(page.id, index.pages.size());
    if (added)
        index.pages.push_back(std::move(indexed));
    else
        index.pages[found->second] = std::move(indexed);
}

void unindexPage(HistoryIndex& index, std::int64_t pageId)
{
    auto found = index.pagePositions.find(pageId);
    if (found == index.pagePositions.end())
        return;
    size_t position = found->second;
    index.pagePositions.erase(found);
    if (position + 1 != index.pages.size()) {
        index.pages[position] = std::move(index.pages.back());
        index.pagePositions[index.pages[position].id] = position;
    }
    index.pages.pop_back();
}

std::vector<std::int64_t> searchHistoryIndex(const HistoryIndex& index, const std::vector<std::u32string>& typed,
    std::size_t limit, StoreTime now)
{
    size_t vocabularySize = index.words.size();
    // matches[t * vocabularySize + w]: how typed word t matches word w.
    std::vector<WordMatch> matches(typed.size() * vocabularySize);
    for (size_t t = 0; t < typed.size(); ++t) {
        for (size_t w = 0; w < vocabularySize; ++w)
            matches[t * vocabularySize + w] = matchWord(typed[t], index.words[w]);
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
        std::fill(best.begin(), best.end(), 0);
        for (std::uint32_t code : page.words) {
            const WordMatch* row = matches.data() + (code >> 2);
            for (size_t t = 0; t < typed.size(); ++t, row += vocabularySize) {
                if (*row != WordMatch::none)
                    best[t] = std::max(best[t], matchScore(*row, code & 3));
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
