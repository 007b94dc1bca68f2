// Text made comparable for searching: case, accents and compatibility forms
// are folded away ("Café" and "CAFE" both become "cafe"), text is split into
// words of letters and digits, and a typed word is matched against a word the
// way people type: a prefix counts, and so does one slip of the finger.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The text folded for searching, as UTF-8. Ill-formed UTF-8 is folded for
// ASCII letters only, never rejected.
std::string foldedForSearch(std::string_view text);

// The folded text's words, in order.
std::vector<std::u32string> searchWords(std::string_view text);

// The same words one at a time, each valid only during its call: for
// indexing many texts without making a string of every word.
void forEachSearchWord(std::string_view text, const std::function<void(std::u32string_view)>& visit);

// The key under which a folder title is unique: folded for case and Unicode
// normalisation (but not accents) and trimmed, so "Research" and " research"
// name the same folder.
std::string folderKey(std::string_view title);

// The host of an address, port included ("https://me@www.example.com:8080/a"
// gives "www.example.com:8080"), or "" when it has none.
std::string_view urlHost(std::string_view url);

// How well a typed word matches a word of the text, worst to best. One edit
// (a letter wrong, missing, extra or two letters swapped) is forgiven in typed
// words of three letters or more, and in prefixes of four or more.
enum class WordMatch : unsigned char { none, typoPrefix, typo, prefix, exact };

WordMatch matchWord(std::u32string_view typed, std::u32string_view word);
