/*
 * Folds text, splits it into words and grades how well a typed word matches another. Page text and
 * queries both pass through forEachSearchWord, so they are folded alike and matchWord, which does
 * no folding of its own, can compare them scalar by scalar. Folder titles take a gentler fold of
 * their own. Nothing is kept between calls.
 */
#include "app/store/searchtext.h"

#include "platform/platform.h"

#include <utf8proc.h>

#include <cstdlib>

namespace {

bool isASCII(std::string_view text)
{
    for (char character : text) {
        if (static_cast<unsigned char>(character) >= 0x80)
            return false;
    }
    return true;
}

std::string asciiLowercased(std::string_view text)
{
    std::string result(text);
    for (char& character : result) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return result;
}

std::string mapped(std::string_view text, int options)
{
    utf8proc_uint8_t* output = nullptr;
    utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &output, static_cast<utf8proc_option_t>(options));
    // utf8proc gives up on the whole text when a byte is ill-formed and leaves nothing to free;
    // accents and non-ASCII capitals then stay as they are.
    if (length < 0)
        return asciiLowercased(text);
    std::string result(reinterpret_cast<const char*>(output), static_cast<size_t>(length));
    std::free(output);
    return result;
}

bool isWordScalar(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar >= 'a' && scalar <= 'z') || (scalar >= '0' && scalar <= '9') || (scalar >= 'A' && scalar <= 'Z');
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(scalar))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    // Marks count as letters: text that mapped could not fold still has them, and a separate
    // accent would cut its word in two.
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
        return true;
    default:
        return false;
    }
}

// Whether the rest of the typed word, from typedFrom, equals the rest of the
// word from wordFrom (whole), or is a prefix of it.
bool restMatches(std::u32string_view typed, size_t typedFrom, std::u32string_view word, size_t wordFrom, bool whole)
{
    // Starting right at the end is allowed and gives an empty rest; beyond it substr would throw.
    if (typedFrom > typed.size() || wordFrom > word.size())
        return false;
    std::u32string_view typedRest = typed.substr(typedFrom), wordRest = word.substr(wordFrom);
    return whole ? typedRest == wordRest : wordRest.starts_with(typedRest);
}

// Whether one edit at position `at`, the first where the two differ, makes
// the typed word equal the word (whole) or a prefix of it.
bool oneEditAway(std::u32string_view typed, std::u32string_view word, size_t at, bool whole)
{
    // The letters before at are equal, so only the rests are compared. "gogle" and "google" part
    // at 2, and with a letter missing there both rests are "gle".
    bool swapped = at + 1 < typed.size() && at + 1 < word.size() && typed[at] == word[at + 1] && typed[at + 1] == word[at];
    return restMatches(typed, at + 1, word, at + 1, whole) // a wrong letter
        || restMatches(typed, at + 1, word, at, whole)     // an extra letter
        || restMatches(typed, at, word, at + 1, whole)     // a missing letter
        || (swapped && restMatches(typed, at + 2, word, at + 2, whole));
}

} // namespace

std::string foldedForSearch(std::string_view text)
{
    if (isASCII(text))
        return asciiLowercased(text);
    return mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK | UTF8PROC_IGNORE);
}

void forEachSearchWord(std::string_view text, const std::function<void(std::u32string_view)>& visit)
{
    std::string folded = foldedForSearch(text);
    std::u32string word;
    auto* cursor = reinterpret_cast<const utf8proc_uint8_t*>(folded.data());
    utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(folded.size());
    while (remaining > 0) {
        utf8proc_int32_t scalar = 0;
        utf8proc_ssize_t length = *cursor < 0x80 ? (scalar = *cursor, 1) : utf8proc_iterate(cursor, remaining, &scalar);
        if (length <= 0) {
            length = 1; // an ill-formed byte separates words
            scalar = ' ';
        }
        cursor += length;
        remaining -= length;
        if (isWordScalar(static_cast<char32_t>(scalar))) {
            word += static_cast<char32_t>(scalar);
        } else if (!word.empty()) {
            visit(word);
            word.clear();
        }
    }
    if (!word.empty())
        visit(word);
}

std::vector<std::u32string> searchWords(std::string_view text)
{
    std::vector<std::u32string> words;
    forEachSearchWord(text, [&](std::u32string_view word) { words.emplace_back(word); });
    return words;
}

std::string folderKey(std::string_view title)
{
    std::string trimmed = platform::trimmingWhitespace(title);
    if (isASCII(trimmed))
        return asciiLowercased(trimmed);
    // Composing gives é the same key whether it came as one scalar or as an e with a separate
    // accent.
    return mapped(trimmed, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

// Tries the better results first. mayMatch in historyindex.cpp rules words out by the same limits
// and kinds of typo before this is called, so a looser rule here needs the same change there.
WordMatch matchWord(std::u32string_view typed, std::u32string_view word)
{
    size_t common = 0;
    while (common < typed.size() && common < word.size() && typed[common] == word[common])
        ++common;
    if (common == typed.size())
        return typed.size() == word.size() ? WordMatch::exact : WordMatch::prefix;
    if (typed.size() < 3)
        return WordMatch::none;
    if (oneEditAway(typed, word, common, true))
        return WordMatch::typo;
    // "gogl" is no whole-word typo of "google", but with its missing o it becomes a prefix, so it
    // is accepted here; three typed letters would get none.
    if (typed.size() >= 4 && oneEditAway(typed, word, common, false))
        return WordMatch::typoPrefix;
    return WordMatch::none;
}

std::string_view urlHost(std::string_view url)
{
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return {};
    std::string_view rest = url.substr(schemeEnd + 3);
    // The path, query and fragment are cut off first, so that an @ in them is not taken for the
    // end of a user name.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // pageWords subtracts pointers to find where the host ends, so this must stay a view into url
    // and not a copy.
    return rest;
}
