/*
 * Parses a long text as a run of pieces, each with its own scanner, and gives every record its
 * bounds in characters of the caller's text. PieceWalk takes pieces as views of the whole text
 * when there is one, and otherwise gathers windows in pending_ until a cut is found. Both
 * NextPiece and CutPiece go through cut, which moves next_ on in bytes; they then add the new
 * piece's characters to next_, which must happen before the following cut. NextPiece hands the
 * numbering from piece to piece, while CutPiece starts each one afresh.
 */
#include "python/piece_walk.h"

#include <limits>
#include <utility>

#include "report/output_text.h"

namespace clausemill::python {

namespace {

// The longest piece one parse can take: its scan position is 32-bit.
constexpr std::size_t kLongestPiece = std::numeric_limits<std::int32_t>::max();

// Where, before the end of what is read, a piece's end is looked for first.
constexpr std::size_t kTailBytes = std::size_t{16} << 10;

// Both constructors pass the member widened_, since their parameter has been moved from by then.
PieceContext placed(PieceContext place, const std::vector<std::int64_t>& widened) {
    place.widenedBreaks = widened;
    return place;
}

}  // namespace

// ---- a piece

TextPiece::TextPiece(std::string buffer, std::size_t length, std::vector<std::int64_t> widened,
                     PieceContext place, const Abbreviations& abbreviations, ParseNumbers first)
    : held_(std::move(buffer)), text_(std::string_view(held_).substr(0, length)),
      widened_(std::move(widened)),
      context_(placed(place, widened_)), entriesBreakLines_(abbreviations.breaksLines),
      scanner_(text_, abbreviations.sorted, abbreviations.starts, first), cursor_(context_, text_) {
    // Members are initialised in the order the header declares them, and this relies on it: held_
    // before text_, which views it, widened_ before context_, and scanner_ and cursor_ after all
    // of these.
    const std::int64_t codePoints = CountCodePoints(text_);
    ascii_ = codePoints == static_cast<std::int64_t>(text_.size());
    // A widened break is two bytes for one character of the caller's: "ab\r\ncd" with its break
    // widened has 6 code points but 5 characters.
    characters_ = codePoints - static_cast<std::int64_t>(widened_.size());
}

// Here held_ stays empty and the text is only viewed, so its storage must outlive the piece.
TextPiece::TextPiece(std::string_view text, std::vector<std::int64_t> widened, PieceContext place,
                     const Abbreviations& abbreviations, ParseNumbers first)
    : text_(text), widened_(std::move(widened)), context_(placed(place, widened_)),
      entriesBreakLines_(abbreviations.breaksLines),
      scanner_(text_, abbreviations.sorted, abbreviations.starts, first), cursor_(context_, text_) {
    const std::int64_t codePoints = CountCodePoints(text_);
    ascii_ = codePoints == static_cast<std::int64_t>(text_.size());
    characters_ = codePoints - static_cast<std::int64_t>(widened_.size());
}

// spans needs at least as much room as records. Batches must be taken in text order, as asciiSpans
// goes on from where the last one ended.
std::size_t TextPiece::Next(std::span<WordRecord> records, std::span<CharacterSpan> spans) {
    const std::size_t count = scanner_.Next(records);
    if (ascii_) {
        asciiSpans(records.first(count), spans);
    } else {
        for (std::size_t k = 0; k < count; ++k) spans[k] = cursor_.Of(records[k]);
    }
    return count;
}

// What the cursor counts, for a piece whose every byte is a character: a record's offsets less
// the widened line breaks before them, each two bytes for one character.
void TextPiece::asciiSpans(std::span<const WordRecord> records, std::span<CharacterSpan> spans) {
    const std::int64_t base = context_.codePointOffset;
    const std::size_t widened = widened_.size();
    std::size_t next = nextWidened_;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::int64_t start = records[k].start;
        const std::int64_t end = records[k].end();
        while (next < widened && widened_[next] < start) ++next;
        // With base 100 and one widened break at 2, a record from 4 to 6 gets the span 103 to 105.
        // A break at start itself is not before it, hence the strict comparison.
        spans[k].start = base + start - static_cast<std::int64_t>(next);
        while (next < widened && widened_[next] < end) ++next;
        spans[k].end = base + end - static_cast<std::int64_t>(next);
    }
    nextWidened_ = next;
}

std::int64_t TextPiece::countedWordEnd(const WordRecord& record, const CharacterSpan& span) const {
    std::int64_t end = span.start + record.wordLength;
    if (!ascii_) {
        end = span.start + CountCodePointsShort(record.word(text_),
                                                text_.size() - static_cast<std::size_t>(record.start));
    }
    // Only an entry given with a line break in it can take a widened one into the word.
    if (entriesBreakLines_) end -= WidenedIn(record.start, record.wordEnd());
    // For the word "a\r\nb." with a widened break and span.start 10, the 5 bytes give 15, and this
    // takes it back to 14.
    return end;
}

// ---- the walk

PieceWalk::PieceWalk(TextWindows& windows, const Abbreviations& abbreviations,
                     std::function<void()> poll)
    : windows_(windows), abbreviations_(abbreviations), poll_(std::move(poll)),
      cuts_(*abbreviations.cuts), pieceBytes_(CurrentWalkSizes().pieceBytes),
      whole_(windows.Whole()) {}

bool PieceWalk::cut(std::string_view& text, PieceContext& place,
                    std::vector<std::int64_t>& widened) {
    if (done_) return false;
    widened.clear();
    bool last = false;
    std::size_t length = 0;
    if (whole_) {
        const std::string_view rest = whole_->substr(static_cast<std::size_t>(next_.byteOffset));
        // All the rest of the text is at hand, so one search settles the cut and nothing is kept
        // for a later try.
        std::size_t searched = 0;
        length = rest.size() > pieceBytes_ ? cuts_.Find(rest, pieceBytes_, searched)
                                           : std::string_view::npos;
        last = length == std::string_view::npos;
        if (last) length = rest.size();
        text = rest.substr(0, length);
    } else {
        readPiece(length, last);
        text = std::string_view(pending_).substr(0, length);
        const std::int64_t to = next_.byteOffset + static_cast<std::int64_t>(length);
        // Offsets change from the whole text to the piece: with the piece at 1000 and 500 long,
        // 1200 becomes 200, and 1500 is left for the next piece.
        for (const std::int64_t at : pendingWidened_) {
            if (at >= to) break;
            widened.push_back(at - next_.byteOffset);
        }
        // The piece stays in pending_ because text views it; the next readPiece erases it.
        pieceLength_ = length;
    }
    // Also catches the stretch readPiece gave up on. The exception is a plain C++ one until
    // pybind11 translates it, so no GIL is needed to throw it.
    if (length > kLongestPiece) {
        throw py::value_error("text too long: a stretch of it that cannot be cut is longer than "
                              "2147483647 bytes, the most one parse can take");
    }
    // place gets the start of this piece before next_ moves past it. Only the byte offset moves
    // here, since the characters are not counted until the piece is built.
    place = next_;
    place.last = last;
    next_.first = false;
    next_.byteOffset += static_cast<std::int64_t>(length);
    done_ = last;
    return true;
}

void PieceWalk::readPiece(std::size_t& length, bool& last) {
    // Invalidates views of the piece before, which is why NextPiece destroys that piece first.
    pending_.erase(0, pieceLength_);
    pieceLength_ = 0;
    while (!pendingWidened_.empty() && pendingWidened_.front() < next_.byteOffset) {
        pendingWidened_.pop_front();
    }
    while (true) {
        if (pending_.size() >= pieceBytes_ || ended_) {
            // A piece takes what is read up to a cut near its end, so that little is left to
            // go on into the next piece's buffer; where the end has none, the first cut after
            // the least length.
            if (pending_.size() >= pieceBytes_ + kTailBytes) {
                std::size_t none = 0;
                // With 200 KiB read, the search starts at 184 KiB, provided that is at least
                // pieceBytes_.
                length = cuts_.Find(pending_, pending_.size() - kTailBytes, none);
                if (length != std::string_view::npos) {
                    searched_ = 0;  // the search from the least length is given up
                    break;
                }
            }
            length = cuts_.Find(pending_, pieceBytes_, searched_);
            // Finding no cut makes this the last piece only once the windows are all read; before
            // that, more text may bring one.
            last = length == std::string_view::npos && ended_;
            if (last) length = pending_.size();
            if (length != std::string_view::npos) break;
        }
        // Without this stop, a text with no place to cut would be read into memory whole before
        // being refused.
        if (pending_.size() > kLongestPiece) {
            length = pending_.size();  // refused by the caller
            return;
        }
        if (poll_) poll_();
        std::vector<std::int64_t> read;
        if (windows_.Read(pending_, read)) {
            pendingWidened_.insert(pendingWidened_.end(), read.begin(), read.end());
        } else {
            // The loop goes round once more, and ended_ now lets the remainder out even if it is
            // shorter than pieceBytes_.
            ended_ = true;
        }
    }
}

bool PieceWalk::NextPiece() {
    ParseNumbers numbers;
    if (piece_) {
        // Taken before the reset, and only complete if the scanner has been run to its end, as
        // Next does; a caller using NextPiece directly must do the same.
        numbers = piece_->Scanner().Numbers();
        charactersBefore_ += piece_->Characters();
        piece_.reset();
    }
    std::string_view text;
    PieceContext place;
    std::vector<std::int64_t> widened;
    if (!cut(text, place, widened)) return false;
    piece_ = std::make_unique<TextPiece>(text, std::move(widened), place, abbreviations_, numbers);
    next_.codePointOffset += piece_->Characters();
    return true;
}

std::unique_ptr<TextPiece> PieceWalk::CutPiece() {
    std::string_view text;
    PieceContext place;
    std::vector<std::int64_t> widened;
    if (!cut(text, place, widened)) return nullptr;
    std::unique_ptr<TextPiece> piece;
    if (whole_) {
        piece = std::make_unique<TextPiece>(text, std::move(widened), place, abbreviations_,
                                            ParseNumbers{});
    } else {
        // The piece takes the buffer; what follows it, a line at most where the text allows,
        // goes on in another.
        std::string buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        // Only the text after the cut is copied: with 200 bytes pending and a piece of 180, 20 are
        // copied and the swap gives the piece the full buffer, of which it views the first 180.
        buffer.assign(pending_, text.size());
        std::swap(buffer, pending_);
        // pending_ now begins with the next piece, so erasing the old length would lose text not
        // yet parsed.
        pieceLength_ = 0;
        piece = std::make_unique<TextPiece>(std::move(buffer), text.size(), std::move(widened),
                                            place, abbreviations_, ParseNumbers{});
    }
    next_.codePointOffset += piece->Characters();
    return piece;
}

// The emptied buffer keeps its storage for a later CutPiece. spare_ has no lock, so the two calls
// must not overlap.
void PieceWalk::GiveBack(std::unique_ptr<TextPiece> piece) {
    std::string buffer = piece->TakeBuffer();
    piece.reset();
    if (buffer.capacity() > 0) spare_.push_back(std::move(buffer));
}

// Loops because a piece may hold no record. records must have room for at least one, or a count of
// 0 would be taken for the end of each piece. After 0 is returned there is no current piece.
std::size_t PieceWalk::Next(std::span<WordRecord> records, std::span<CharacterSpan> spans) {
    while (true) {
        if (piece_) {
            if (const std::size_t count = piece_->Next(records, spans)) return count;
        }
        if (!NextPiece()) return 0;
    }
}

}  // namespace clausemill::python
