#pragma once
// The parse of a text as the module's calls walk it: records in batches, with their bounds in
// characters of the caller's text.

#include <cstddef>
#include <span>
#include <vector>

#include "python/abbreviation_lists.h"
#include "python/text_argument.h"
#include "report/piece_offsets.h"
#include "report/record_scanner.h"
#include "report/word_record.h"

namespace clausemill::python {

/// A record's bounds as indices of the caller's characters: the code point offsets of
/// --format=jsonl, counted by the same cursor.
using CharacterSpan = CodePointCursor::Span;

/// Walks the parse of a text and hands consume(records, spans) the records in batches of some
/// thousand words, each with its bounds in characters of the caller's text.
template <class Consume>
void walkRecords(const ParsedText& parsed, const Abbreviations& abbreviations, Consume consume) {
    RecordScanner scanner(parsed.Text(), abbreviations.sorted, abbreviations.starts);
    const PieceContext whole{true, true, 0, 0, parsed.Widened()};
    CodePointCursor cursor(whole, parsed.Text());
    std::vector<WordRecord> records(8192);
    std::vector<CharacterSpan> spans(records.size());
    while (const std::size_t count = scanner.Next(records)) {
        for (std::size_t k = 0; k < count; ++k) spans[k] = cursor.Of(records[k]);
        consume(std::span<const WordRecord>(records.data(), count),
                std::span<const CharacterSpan>(spans.data(), count));
    }
}

}  // namespace clausemill::python
