#include "python/piece_walk.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "report/output_text.h"

namespace clausemill::python {

namespace {

// The longest piece one parse can take: its scan position is 32-bit.
constexpr std::size_t kLongestPiece = std::numeric_limits<std::int32_t>::max();

}  // namespace

PieceWalk::PieceWalk(TextWindows& windows, const Abbreviations& abbreviations,
                     std::function<void()> poll)
    : windows_(windows), abbreviations_(abbreviations), poll_(std::move(poll)),
      cuts_(*abbreviations.cuts), entriesBreakLines_(abbreviations.breaksLines),
      pieceBytes_(CurrentWalkSizes().pieceBytes) {}

bool PieceWalk::NextPiece() {
    ParseNumbers numbers;
    if (started_) {
        if (context_.last) return false;
        numbers = scanner_->Numbers();
        cursor_.reset();
        scanner_.reset();
        context_.first = false;
        context_.byteOffset += static_cast<std::int64_t>(piece_.size());
        context_.codePointOffset += pieceCharacters_;
        pending_.erase(0, piece_.size());
        while (!pendingWidened_.empty() && pendingWidened_.front() < context_.byteOffset) {
            pendingWidened_.pop_front();
        }
    }
    started_ = true;
    std::size_t length = 0;
    while (true) {
        if (pending_.size() > pieceBytes_ || ended_) {
            length = cuts_.Find(pending_, pieceBytes_, searched_);
            context_.last = length == std::string_view::npos && ended_;
            if (context_.last) length = pending_.size();
            if (length != std::string_view::npos) break;
        }
        if (pending_.size() > kLongestPiece) {
            throw py::value_error("text too long: a stretch of it that cannot be cut is longer "
                                  "than 2147483647 bytes, the most one parse can take");
        }
        if (poll_) poll_();
        std::vector<std::int64_t> widened;
        if (windows_.Read(pending_, widened)) {
            pendingWidened_.insert(pendingWidened_.end(), widened.begin(), widened.end());
        } else {
            ended_ = true;
        }
    }
    if (length > kLongestPiece) {
        throw py::value_error("text too long: a stretch of it that cannot be cut is longer than "
                              "2147483647 bytes, the most one parse can take");
    }
    piece_ = std::string_view(pending_).substr(0, length);
    pieceWidened_.clear();
    const std::int64_t to = context_.byteOffset + static_cast<std::int64_t>(length);
    for (const std::int64_t at : pendingWidened_) {
        if (at >= to) break;
        pieceWidened_.push_back(at - context_.byteOffset);
    }
    context_.widenedBreaks = pieceWidened_;
    const std::int64_t codePoints = CountCodePoints(piece_);
    pieceAscii_ = codePoints == static_cast<std::int64_t>(piece_.size());
    pieceCharacters_ = codePoints - static_cast<std::int64_t>(pieceWidened_.size());
    nextWidened_ = 0;
    scanner_.emplace(piece_, abbreviations_.sorted, abbreviations_.starts, numbers);
    cursor_.emplace(context_, piece_);
    return true;
}

std::size_t PieceWalk::Next(std::span<WordRecord> records, std::span<CharacterSpan> spans) {
    if (!started_ && !NextPiece()) return 0;
    while (true) {
        if (const std::size_t count = scanner_->Next(records)) {
            if (pieceAscii_) {
                asciiSpans(records.first(count), spans);
            } else {
                for (std::size_t k = 0; k < count; ++k) spans[k] = cursor_->Of(records[k]);
            }
            return count;
        }
        if (!NextPiece()) return 0;
    }
}

// What the cursor counts, for a piece whose every byte is a character: a record's offsets less
// the widened line breaks before them, each two bytes for one character.
void PieceWalk::asciiSpans(std::span<const WordRecord> records, std::span<CharacterSpan> spans) {
    const std::int64_t base = context_.codePointOffset;
    const std::size_t widened = pieceWidened_.size();
    std::size_t next = nextWidened_;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::int64_t start = records[k].start;
        const std::int64_t end = records[k].end();
        while (next < widened && pieceWidened_[next] < start) ++next;
        spans[k].start = base + start - static_cast<std::int64_t>(next);
        while (next < widened && pieceWidened_[next] < end) ++next;
        spans[k].end = base + end - static_cast<std::int64_t>(next);
    }
    nextWidened_ = next;
}

std::int64_t PieceWalk::countedWordEnd(const WordRecord& record, const CharacterSpan& span) const {
    std::int64_t end = span.start + record.wordLength;
    if (!pieceAscii_) {
        end = span.start + CountCodePointsShort(record.word(piece_),
                                                piece_.size() - static_cast<std::size_t>(record.start));
    }
    // Only an entry given with a line break in it can take a widened one into the word.
    if (entriesBreakLines_ && !pieceWidened_.empty()) {
        const auto from = std::lower_bound(pieceWidened_.begin(), pieceWidened_.end(),
                                           std::int64_t{record.start});
        const auto to = std::lower_bound(from, pieceWidened_.end(), record.wordEnd());
        end -= to - from;
    }
    return end;
}

}  // namespace clausemill::python
