#pragma once
// The parse of a text as the module's calls walk it: a piece at a time, so that memory holds a
// piece and not the whole text, whatever its length; records in batches, each with its bounds
// in characters of the caller's text.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "python/abbreviation_lists.h"
#include "python/text_argument.h"
#include "report/piece_cuts.h"
#include "report/piece_offsets.h"
#include "report/record_scanner.h"
#include "report/rendering.h"
#include "report/word_record.h"

namespace clausemill::python {

/// A record's bounds as indices of the caller's characters: the code point offsets of
/// --format=jsonl, counted by the same cursor.
using CharacterSpan = CodePointCursor::Span;

/// Walks the parse of a text read from its windows, piece by piece: each piece ends where the
/// text may be cut (see PieceCuts), so its words are those of the whole text, and the records
/// carry the whole text's numbers. Needs no GIL. The windows and the list must outlive the
/// walk.
class PieceWalk {
public:
    /// poll, when given, is called between windows read; it may throw to end the walk.
    PieceWalk(TextWindows& windows, const Abbreviations& abbreviations,
              std::function<void()> poll = {});

    /// Moves on to the next piece: false after the last. A text has at least one piece (an
    /// empty one for a text with no byte).
    bool NextPiece();
    /// The current piece: its text, where it stands in the whole, and the scanner over it,
    /// which starts with the numbers in force where the piece starts.
    std::string_view Piece() const { return piece_; }
    const PieceContext& Context() const { return context_; }
    RecordScanner& Scanner() { return *scanner_; }

    /// The next records, of the current piece or the ones after it, with their bounds in
    /// characters; 0 once no word is left. The records' offsets count in the piece Piece()
    /// tells after the call.
    std::size_t Next(std::span<WordRecord> records, std::span<CharacterSpan> spans);

    /// The index of the character just past a record's word, for a record Next handed out
    /// last, with its span.
    std::int64_t WordEnd(const WordRecord& record, const CharacterSpan& span) const {
        if (pieceAscii_ && !entriesBreakLines_) return span.start + record.wordLength;
        return countedWordEnd(record, span);
    }

    /// The text's length as given (see TextWindows::Size).
    std::size_t SizeHint() const { return windows_.Size(); }

    /// Characters of the text in the pieces walked so far, the current one included.
    std::int64_t Characters() const { return context_.codePointOffset + pieceCharacters_; }

private:
    std::int64_t countedWordEnd(const WordRecord& record, const CharacterSpan& span) const;
    void asciiSpans(std::span<const WordRecord> records, std::span<CharacterSpan> spans);

    TextWindows& windows_;
    const Abbreviations& abbreviations_;
    std::function<void()> poll_;
    const PieceCuts& cuts_;
    bool entriesBreakLines_;  // an entry holds a CR or an LF, so a word may hold a line break
    std::size_t pieceBytes_;
    // The text read and not yet walked past, from the current piece's start on, and the
    // offsets of its widened line breaks in the whole parsed text.
    std::string pending_;
    std::deque<std::int64_t> pendingWidened_;
    std::size_t searched_ = 0;
    bool ended_ = false;  // the windows are all read
    bool started_ = false;
    std::string_view piece_;
    std::vector<std::int64_t> pieceWidened_;  // from the piece's start
    std::int64_t pieceCharacters_ = 0;
    bool pieceAscii_ = false;  // each byte a character: offsets need no counting
    std::size_t nextWidened_ = 0;  // the first of pieceWidened_ after the last record's end
    PieceContext context_;
    std::optional<RecordScanner> scanner_;
    std::optional<CodePointCursor> cursor_;
};

}  // namespace clausemill::python
