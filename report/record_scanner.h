#pragma once
// The parse run's scan: the text's words as parse records, many at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/word_record.h"

namespace clausemill {

class AbbreviationList;

/// Walks a text as the parse run does, GetNextWord and then the abbreviation step where the
/// word ends a sentence and its delimiters begin with a period, and hands out a record for
/// every word. The text and the list must outlive the scanner and stay unchanged; the list
/// must be sorted. The text is at most INT32_MAX bytes, as the scanner's position is 32-bit.
class RecordScanner {
public:
    RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                  ParseNumbers first = {});

    /// Fills out with the next words' records and returns how many; 0 once no word is left.
    std::size_t Next(std::span<WordRecord> out);

    /// The numbers in force after the last record handed out (first before any).
    ParseNumbers Numbers() const { return numbers_; }

private:
    std::string_view text_;
    const AbbreviationList& abbreviations_;
    ParseNumbers numbers_;
    std::int32_t P_ = 1;
    bool done_ = false;
    std::string word_;  // the scanner's out-arguments, reused from call to call
    std::string delims_;
};

}  // namespace clausemill
