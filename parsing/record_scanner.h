#pragma once
// The parse run's scan: the text's words as parse records, many at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/word_record.h"

namespace clausemill {

class AbbreviationList;

/// What can start a listed abbreviation, as a filter. A matched entry reads exactly as the
/// text from the word's start, so it begins with the word (word bytes only) and the run's first
/// byte: the entry up to and with its first non-word byte. A word whose start is not among
/// those skips the abbreviation step, which could change nothing there. The filter may let a
/// few others through (the step then decides as always), never keeps one out. Built once per
/// list, in time linear in the list's bytes.
class AbbreviationStarts {
public:
    explicit AbbreviationStarts(const AbbreviationList& abbreviations);
    /// Whether word followed by the byte next may begin an entry.
    bool MayStart(std::string_view word, char next) const;

private:
    std::size_t bitOf(std::string_view word, char next) const;
    std::vector<std::uint64_t> bits_;  // one bit set for every entry's start
};

/// Walks a text as the parse run does, GetNextWord and then the abbreviation step where the
/// word ends a sentence and its delimiters begin with a period, and hands out a record for
/// every word. The text and the list must outlive the scanner and stay unchanged; the list
/// must be sorted. The text is at most INT32_MAX bytes, as the scanner's position is 32-bit.
///
/// Words are found in bulk, from bit masks of many bytes at once; a word or run longer than the
/// masks' block takes one GetNextWord call.
class RecordScanner {
public:
    RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                  ParseNumbers first = {});
    /// The same with the list's starts already known (they are the same for every text).
    RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                  std::shared_ptr<const AbbreviationStarts> starts, ParseNumbers first = {});
    ~RecordScanner();

    /// Fills out with the next words' records and returns how many; 0 once no word is left.
    std::size_t Next(std::span<WordRecord> out);

    /// The numbers in force after the last record handed out (first before any).
    ParseNumbers Numbers() const { return numbers_; }

private:
    // The word-by-word path throughout and a small block, which hold the bulk path to the
    // GetNextWord calls at its edges, are for tests, fuzz targets and benchmarks alone
    // (testing/record_scanner_controls.h).
    friend class RecordScannerControls;
    enum class Path { Bulk, WordByWord };
    RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                  ParseNumbers first, Path path);
    void setBlockBytes(std::size_t bytes);

    struct Masks;
    std::size_t nextWordByWord(std::span<WordRecord> out);
    std::size_t nextBulk(std::span<WordRecord> out);
    bool classifyFrom(std::int64_t from);
    void resolve(WordRecord& record, std::int64_t& next);
    void endSentence(WordRecord& record, std::size_t wordEnd, std::int64_t& after);
    void add(WordRecord& record);

    std::string_view text_;
    const AbbreviationList& abbreviations_;
    std::shared_ptr<const AbbreviationStarts> starts_;
    ParseNumbers numbers_;
    Path path_;
    std::int64_t position_ = 0;  // 0-based: where the next word is looked for
    bool done_ = false;
    std::unique_ptr<Masks> masks_;
    std::string word_;  // the scanner's and resolver's in/out arguments, reused
    std::string delims_;
};

}  // namespace clausemill
