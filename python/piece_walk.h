#pragma once
// The parse of a text as the module's calls walk it: a piece at a time, so that memory holds a
// piece and not the whole text, whatever its length; records in batches, each with its bounds
// in characters of the caller's text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/piece_cuts.h"
#include "parsing/record_scanner.h"
#include "parsing/word_record.h"
#include "python/abbreviation_lists.h"
#include "python/text_argument.h"
#include "report/piece_offsets.h"
#include "report/rendering.h"

namespace clausemill::python {

/// A record's bounds as indices of the caller's characters: the code point offsets of
/// --format=jsonl, counted by the same cursor.
using CharacterSpan = CodePointCursor::Span;

/// Records a batch holds at most: the walk hands them out so many at a time, and scan makes
/// their Python objects a batch at a time.
constexpr std::size_t kBatchRecords = 8192;

/// Room for a batch of records and their bounds, sized to the text: a short text's walk need
/// not clear room for thousands of records (a text has a word in about six characters).
struct RecordBatch {
    explicit RecordBatch(std::size_t textSize)
        : records(std::min(kBatchRecords, textSize / 4 + 64)), spans(records.size()) {}
    std::vector<WordRecord> records;
    std::vector<CharacterSpan> spans;
};

/// One piece of a text and its parse: a scanner over it that starts with the numbers given,
/// and the bounds of its records in characters of the whole text. Needs no GIL.
class TextPiece {
public:
    /// text (a view, or the first length bytes of a buffer the piece holds) and its widened
    /// line breaks, where it stands in the whole; the list must outlive the piece.
    TextPiece(std::string buffer, std::size_t length, std::vector<std::int64_t> widened,
              PieceContext place, const Abbreviations& abbreviations, ParseNumbers first);
    TextPiece(std::string_view text, std::vector<std::int64_t> widened, PieceContext place,
              const Abbreviations& abbreviations, ParseNumbers first);
    TextPiece(const TextPiece&) = delete;
    TextPiece& operator=(const TextPiece&) = delete;

    std::string_view Text() const { return text_; }
    /// The text's buffer, when the piece holds it, emptied for another use.
    std::string TakeBuffer() {
        held_.clear();
        return std::move(held_);
    }
    const PieceContext& Context() const { return context_; }
    RecordScanner& Scanner() { return scanner_; }
    /// Characters of the text the piece holds.
    std::int64_t Characters() const { return characters_; }

    /// The piece's next records with their bounds; 0 once none is left.
    std::size_t Next(std::span<WordRecord> records, std::span<CharacterSpan> spans);

    /// The index of the character just past a record's word, for a record Next handed out
    /// last, with its span.
    std::int64_t WordEnd(const WordRecord& record, const CharacterSpan& span) const {
        if (ascii_ && !entriesBreakLines_) return span.start + record.wordLength;
        return countedWordEnd(record, span);
    }

    /// How many of the piece's widened line breaks lie in [from, to), offsets in the piece.
    std::int64_t WidenedIn(std::int64_t from, std::int64_t to) const {
        if (widened_.empty()) return 0;
        const auto first = std::lower_bound(widened_.begin(), widened_.end(), from);
        return std::lower_bound(first, widened_.end(), to) - first;
    }

private:
    std::int64_t countedWordEnd(const WordRecord& record, const CharacterSpan& span) const;
    void asciiSpans(std::span<const WordRecord> records, std::span<CharacterSpan> spans);

    std::string held_;
    std::string_view text_;
    std::vector<std::int64_t> widened_;  // from the piece's start
    PieceContext context_;
    bool entriesBreakLines_;  // an entry holds a CR or an LF, so a word may hold a line break
    bool ascii_ = false;      // each byte a character: offsets need no counting
    std::int64_t characters_ = 0;
    std::size_t nextWidened_ = 0;  // the first of widened_ after the last record's end
    RecordScanner scanner_;
    CodePointCursor cursor_;
};

/// Walks the parse of a text read from its windows, piece by piece: each piece ends where the
/// text may be cut (see PieceCuts), so its words are those of the whole text. Needs no GIL.
/// The windows and the list must outlive the walk.
class PieceWalk {
public:
    /// poll, when given, is called between windows read; it may throw to end the walk.
    PieceWalk(TextWindows& windows, const Abbreviations& abbreviations,
              std::function<void()> poll = {});

    /// Moves on to the next piece, whose records carry the whole text's numbers: false after
    /// the last. A text has at least one piece (an empty one for a text with no byte).
    bool NextPiece();
    /// The next piece cut off with a text of its own, numbered from 1 as if it began the text,
    /// to be walked on any thread: null after the last. Not to be mixed with NextPiece. The
    /// piece takes the buffer the text was read into; GiveBack returns it for the pieces after.
    std::unique_ptr<TextPiece> CutPiece();
    void GiveBack(std::unique_ptr<TextPiece> piece);

    /// The current piece: its text, where it stands in the whole, and the scanner over it.
    std::string_view Piece() const { return piece_->Text(); }
    const PieceContext& Context() const { return piece_->Context(); }
    RecordScanner& Scanner() { return piece_->Scanner(); }
    std::int64_t WordEnd(const WordRecord& record, const CharacterSpan& span) const {
        return piece_->WordEnd(record, span);
    }
    std::int64_t WidenedIn(std::int64_t from, std::int64_t to) const {
        return piece_->WidenedIn(from, to);
    }

    /// The next records, of the current piece or the ones after it, with their bounds in
    /// characters; 0 once no word is left. The records' offsets count in the piece Piece()
    /// tells after the call.
    std::size_t Next(std::span<WordRecord> records, std::span<CharacterSpan> spans);
    std::size_t Next(RecordBatch& batch) { return Next(batch.records, batch.spans); }

    /// The text's length as given (see TextWindows::Size).
    std::size_t SizeHint() const { return windows_.Size(); }

    /// Characters of the text in the pieces walked so far, the current one included.
    std::int64_t Characters() const { return charactersBefore_ + (piece_ ? piece_->Characters() : 0); }

private:
    /// The next piece's text and place, dropping the one before from what is read; false
    /// after the last.
    bool cut(std::string_view& text, PieceContext& place, std::vector<std::int64_t>& widened);
    /// Reads windows until pending_ holds the next piece: its length, and whether it is the
    /// last.
    void readPiece(std::size_t& length, bool& last);

    TextWindows& windows_;
    const Abbreviations& abbreviations_;
    std::function<void()> poll_;
    const PieceCuts& cuts_;
    std::size_t pieceBytes_;
    // Without whole_: the text read and not yet walked past, from the current piece's start on,
    // and the offsets of its widened line breaks in the whole parsed text.
    std::string pending_;
    std::deque<std::int64_t> pendingWidened_;
    std::size_t searched_ = 0;
    bool ended_ = false;  // the windows are all read
    bool done_ = false;   // the last piece is cut
    std::size_t pieceLength_ = 0;  // of the last piece cut, still at pending_'s start
    PieceContext next_;            // where the next piece starts
    std::int64_t charactersBefore_ = 0;
    std::unique_ptr<TextPiece> piece_;
    std::vector<std::string> spare_;  // buffers pieces cut off gave back
    std::optional<std::string_view> whole_;  // the text, when the pieces are views of it
};

}  // namespace clausemill::python
