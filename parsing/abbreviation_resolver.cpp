#include "parsing/abbreviation_resolver.h"

#include <algorithm>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"
#include "parsing/word_scanner.h"

namespace clausemill {

namespace {

// Returns the 1-based position where Word starts in S: going down from P - 1, the first
// position at which S reads Word. Only the word's own start can match, because every stretch
// of Length(Word) bytes starting later reaches into the delimiter run after it. Returns 0
// when S does not hold Word before P (the caller passed values GetNextWord did not return).
std::int32_t findWordStart(std::string_view S, std::int32_t P, std::string_view Word) {
    if (Word.empty()) return 0;
    // The values GetNextWord returns: a word of word bytes, then a delimiter run up to P - 1.
    // Going down over the run reaches the word's last byte, and no later start can read Word
    // (its stretch would hold the run's first byte), so the word's start follows directly.
    // Trying every position instead takes time quadratic in the length of a long word whose
    // letters are all alike ("aaaa...a." in a hostile file).
    const bool plainWord = std::all_of(Word.begin(), Word.end(), isWordByte);
    if (plainWord && P >= 2 && static_cast<std::size_t>(P - 1) <= S.size() &&
        !isWordByte(S[static_cast<std::size_t>(P - 2)])) {
        std::int32_t last = P - 2;  // 1-based, the last byte before the run
        while (last >= 1 && !isWordByte(S[static_cast<std::size_t>(last - 1)])) --last;
        const std::int32_t start = last - static_cast<std::int32_t>(Word.size()) + 1;
        if (start >= 1 && S.substr(static_cast<std::size_t>(start - 1), Word.size()) == Word) {
            return start;
        }
    }
    for (std::int32_t start = P - 1; start >= 1; --start) {
        const auto from = static_cast<std::size_t>(start - 1);
        if (S[from] == Word[0] && S.substr(from, Word.size()) == Word) return start;
    }
    return 0;
}

// The first entry, from index first upwards, that S reads exactly (case-sensitively) from the
// 1-based position start, before the first entry whose first byte differs from S[start]
// ignoring the case of ASCII letters, as the list's order does; -1 when there is none.
//
// On a sorted list (IsIndexed) every entry from first on that S reads there is longer than
// Word (one of Word's length would equal it, and Find would have found it), and of those the
// one with the smallest index is the first that the scan meets: between Word and that entry
// the order allows only entries with the same first letter. The index finds it without
// visiting every entry that shares the first letter (a list of 100,000 entries beginning with
// 'e' made each word 'e' visit them all). A list changed since its last sort is scanned
// entry by entry, and so is a short list, where the index cannot pay.
constexpr std::int32_t kScannedListSize = 64;

std::int32_t findMatchingEntry(const AbbreviationList& Abbreviations, std::string_view S,
                               std::int32_t start, std::int32_t first, std::size_t wordLength) {
    const auto from = static_cast<std::size_t>(start - 1);
    const std::string_view rest = S.substr(from);  // an entry may end on the text's last byte
    // Below a few dozen entries the scan visits no more than that and is the faster way (the
    // built-in list's words cost a third less); its time is bounded by the list's size.
    if (Abbreviations.IsIndexed() && Abbreviations.Count() > kScannedListSize) {
        return Abbreviations.FirstEntryBeginning(rest, wordLength);
    }
    for (std::int32_t j = first; j < Abbreviations.Count(); ++j) {
        const std::string& candidate = Abbreviations[j];
        // On a sorted list no entry here is empty (an empty entry sorts before every key, so
        // before first); on another an empty one must not match, or P would not move on.
        if (!candidate.empty() && rest.starts_with(candidate)) return j;
        if (candidate[0] != rest[0] &&
            CompareAbbreviations(candidate.substr(0, 1), rest.substr(0, 1)) != 0) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool IsAbbreviation(const AbbreviationList& Abbreviations, std::string_view S, std::int32_t& P,
                    std::string& Word, std::string& Delims, bool& EOS, bool& EOP) {
    std::int32_t entry = -1;
    return IsAbbreviation(Abbreviations, S, P, Word, Delims, EOS, EOP, entry);
}

bool IsAbbreviation(const AbbreviationList& Abbreviations, std::string_view S, std::int32_t& P,
                    std::string& Word, std::string& Delims, bool& EOS, bool& EOP,
                    std::int32_t& Entry) {
    Entry = -1;
    // A run that begins with a period is never blank, so this is also the test for Delims
    // trimmed of bytes up to 32 being empty.
    if (Delims.empty() || Delims[0] != '.') return false;

    std::int32_t first = 0;
    if (Abbreviations.Find(Word, first)) {
        Entry = first;
        return true;
    }

    const std::int32_t start = findWordStart(S, P, Word);
    if (start == 0) return false;
    const std::int32_t match = findMatchingEntry(Abbreviations, S, start, first, Word.size());
    if (match < 0) return false;
    const std::string& entry = Abbreviations[match];
    Entry = match;

    // A sentence end already reached by a paragraph break stands; any other is decided anew
    // from the run after the abbreviation.
    EOS = EOP;
    Word.assign(entry);
    P = start + static_cast<std::int32_t>(entry.size());
    const std::int32_t runStart = P;
    ScanDelimiters(S, P, Delims, EOS, EOP);

    // The entry's own final period counts as a sentence ender for a blank line after it, so
    // "the U.S." before a blank line ends the paragraph as "etc." does.
    if (!EOP && !entry.empty() && entry.back() == '.') {
        const std::string_view run =
            S.substr(static_cast<std::size_t>(runStart - 1), static_cast<std::size_t>(P - runStart));
        if (run.find(ParagraphBreak) != std::string_view::npos) {
            EOS = true;
            EOP = true;
        }
    }
    return true;
}

}  // namespace clausemill
