#pragma once
// A plain model of the scanner, the list's order and search, and the resolver, for the fuzz
// targets and the differential tests to hold the fast code against. Each function follows the
// rules step by step, one character at a time, and shares nothing with the code under test
// but the character tables: no windows of 16 bytes, no index, no shortcut over the word.
// Slow on purpose where plainness costs time (the entry scan visits every entry that begins
// with the word's letter); keep its inputs to fuzzing sizes.
//
// Positions are 1-based as in the rules; S[P] is S[P - 1] in C++.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"

// In the fuzz targets the model is the oracle, not the code under test: its comparisons
// would only spend the fuzzer's time in coverage hooks (they took half of it).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif

namespace clausemill::model {

// Indexing through data() keeps the checks of the address sanitizer and leaves out the
// library's out-of-line operator[] and its coverage hooks.
inline char byteAt(std::string_view text, std::size_t k) { return text.data()[k]; }
inline char at(std::string_view S, std::int32_t P) {
    return byteAt(S, static_cast<std::size_t>(P - 1));
}

inline bool inWordChars(char c) { return WordChars.data()[static_cast<unsigned char>(c)]; }
inline bool inSentenceEnders(char c) {
    return SentenceEnders.data()[static_cast<unsigned char>(c)];
}

/// Whether the four characters of S from P are CR LF CR LF; false when fewer than four remain.
inline bool paragraphBreakAt(std::string_view S, std::int32_t P) {
    const auto L = static_cast<std::int32_t>(S.size());
    if (L - 3 < P) return false;
    for (std::int32_t k = 0; k < 4; ++k) {
        if (at(S, P + k) != byteAt(ParagraphBreak, static_cast<std::size_t>(k))) return false;
    }
    return true;
}

/// The delimiter loop, with the flags as they stand: while S[P] is not a word character, a
/// sentence ender sets EOS, then a ParagraphBreak at P sets EOP if EOS is set. Returns the run
/// without CR and LF.
inline std::string delimiterLoop(std::string_view S, std::int32_t& P, bool& EOS, bool& EOP) {
    const auto L = static_cast<std::int32_t>(S.size());
    std::string delims;
    while (P <= L && !inWordChars(at(S, P))) {
        if (inSentenceEnders(at(S, P))) EOS = true;
        if (EOS && paragraphBreakAt(S, P)) EOP = true;
        if (at(S, P) != '\r' && at(S, P) != '\n') delims += at(S, P);
        ++P;
    }
    return delims;
}

/// GetNextWord: skip to a word, take its word characters, then its delimiter run.
inline bool getNextWord(std::string_view S, std::int32_t& P, std::string& Word,
                        std::string& Delims, bool& EOS, bool& EOP) {
    EOS = false;
    EOP = false;
    const auto L = static_cast<std::int32_t>(S.size());
    while (P <= L && !inWordChars(at(S, P))) ++P;
    if (P > L) return false;
    std::string word;
    while (P <= L && inWordChars(at(S, P))) {
        word += at(S, P);
        ++P;
    }
    Word = word;
    Delims = delimiterLoop(S, P, EOS, EOP);
    return true;
}

/// A character's place in the list's order: other characters below 128 first, then digits,
/// then letters with a small and a capital letter in the same place, then the characters of
/// 128 and above; inside each group by code.
inline int orderOf(char c) {
    const int code = static_cast<unsigned char>(c);
    if (code >= '0' && code <= '9') return 1000 + code;
    if (code >= 'a' && code <= 'z') return 2000 + code;
    if (code >= 'A' && code <= 'Z') return 2000 + code - 'A' + 'a';
    if (code >= 128) return 3000 + code;
    return code;
}

/// The list's comparison: the first differing place decides; a text before every longer text
/// that begins with it. Negative, zero or positive.
inline int compare(std::string_view A, std::string_view B) {
    for (std::size_t k = 0; k < A.size() && k < B.size(); ++k) {
        const int a = orderOf(byteAt(A, k));
        const int b = orderOf(byteAt(B, k));
        if (a != b) return a < b ? -1 : 1;
    }
    if (A.size() == B.size()) return 0;
    return A.size() < B.size() ? -1 : 1;
}

/// The list's Find: binary search that goes on to the left of an equal entry, so the index is
/// the insertion point when the key is absent.
inline bool find(const AbbreviationList& list, std::string_view key, std::int32_t& index) {
    std::int32_t lo = 0;
    std::int32_t hi = list.Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const std::int32_t mid = (lo + hi) / 2;
        const int c = compare(list[mid], key);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

/// Whether the n characters of S from I equal text (n = its length); false when S ends
/// before. Compared from the last character to the first: inside a word followed by its
/// delimiters the last one already differs, so the search for the word's start stays linear
/// even for a word of one letter repeated.
inline bool readsAt(std::string_view S, std::int32_t I, std::string_view text) {
    const auto n = static_cast<std::int32_t>(text.size());
    if (I < 1 || I + n - 1 > static_cast<std::int32_t>(S.size())) return false;
    for (std::int32_t k = n - 1; k >= 0; --k) {
        if (at(S, I + k) != byteAt(text, static_cast<std::size_t>(k))) return false;
    }
    return true;
}

inline char foldedLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

/// IsAbbreviation: the guard, the word itself in the list, the word's start, the room, the scan
/// of the entries from the word's insertion point, and the rebuild from the match. A candidate
/// may end on the text's last character; the scan ends at the first entry whose first
/// character differs from the word's ignoring the case of ASCII letters; after a matched entry
/// that ends in a period, a ParagraphBreak in the run after it ends the sentence and the
/// paragraph. Entry is the index of the entry found or matched, -1 when the result is false.
inline bool isAbbreviation(const AbbreviationList& list, std::string_view S, std::int32_t& P,
                           std::string& Word, std::string& Delims, bool& EOS, bool& EOP,
                           std::int32_t& Entry) {
    Entry = -1;
    // The guard: Delims must hold more than blanks and begin with a period.
    std::size_t first = 0;
    std::size_t last = Delims.size();
    while (first < last && static_cast<unsigned char>(byteAt(Delims, first)) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(byteAt(Delims, last - 1)) <= 32) --last;
    if (first == last || byteAt(Delims, 0) != '.') return false;
    // The word itself in the list: true, and nothing changes.
    std::int32_t Idx = 0;
    if (find(list, Word, Idx)) {
        Entry = Idx;
        return true;
    }
    // The word's start: going down from P - 1, the first place that reads Word.
    std::int32_t I = P - 1;
    while (I >= 1 && !readsAt(S, I, Word)) --I;
    if (I < 1 || Word.empty()) return false;
    // The room, counting S[I] itself.
    const std::int32_t Room = static_cast<std::int32_t>(S.size()) - I + 1;
    // The scan: the first entry that the text reads exactly, while the first letters agree.
    std::int32_t J = Idx;
    for (; J < list.Count(); ++J) {
        const std::string& Cand = list[J];
        if (static_cast<std::int32_t>(Cand.size()) <= Room && readsAt(S, I, Cand)) break;
        if (foldedLetter(byteAt(Cand, 0)) != foldedLetter(at(S, I))) return false;
    }
    if (J == list.Count()) return false;
    // The rebuild: the sentence end stands only if the old run reached a paragraph break.
    const std::string& Cand = list[J];
    Entry = J;
    EOS = EOP;
    Word = Cand;
    P = I + static_cast<std::int32_t>(Cand.size());
    const bool endsInPeriod = !Cand.empty() && byteAt(Cand, Cand.size() - 1) == '.';
    const auto L = static_cast<std::int32_t>(S.size());
    std::string delims;
    while (P <= L && !inWordChars(at(S, P))) {
        if (inSentenceEnders(at(S, P))) EOS = true;
        if ((EOS || endsInPeriod) && paragraphBreakAt(S, P)) {
            EOS = true;
            EOP = true;
        }
        if (at(S, P) != '\r' && at(S, P) != '\n') delims += at(S, P);
        ++P;
    }
    Delims = delims;
    return true;
}

/// One step of a parse: getNextWord, then isAbbreviation when EOS is set and Delims begins
/// with a period. Entry as isAbbreviation gives it, -1 when it was not called.
inline bool getNextResolvedWord(const AbbreviationList& list, std::string_view S,
                                std::int32_t& P, std::string& Word, std::string& Delims,
                                bool& EOS, bool& EOP, std::int32_t& Entry) {
    Entry = -1;
    if (!getNextWord(S, P, Word, Delims, EOS, EOP)) return false;
    if (EOS && !Delims.empty() && byteAt(Delims, 0) == '.') {
        isAbbreviation(list, S, P, Word, Delims, EOS, EOP, Entry);
    }
    return true;
}

}  // namespace clausemill::model

#if defined(__clang__)
#pragma clang attribute pop
#endif
