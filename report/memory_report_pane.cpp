#include "report/memory_report_pane.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parsing/byte_masks.h"
#include "report/parse_run.h"

namespace clausemill {

namespace {

constexpr std::string_view LineBreak = "\r\n";

constexpr bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

MemoryReportPane::MemoryReportPane(std::int64_t capacity)
    : capacity_(std::clamp<std::int64_t>(capacity, 0, MaxCapacity)), lineStarts_{0} {}

void MemoryReportPane::Clear() {
    // The buffers keep their capacity: the next run usually writes a report of the same size.
    text_.clear();
    lineStarts_.assign(1, 0);
    runs_.clear();
    caret_ = 0;
    insertFormat_ = TextFormat{};
}

void MemoryReportPane::SetColor(Color color) { insertFormat_.color = color; }

void MemoryReportPane::SetBold(bool bold) { insertFormat_.bold = bold; }

void MemoryReportPane::AppendLine(std::string_view text) {
    const auto needed = static_cast<std::int64_t>(text.size() + LineBreak.size());
    if (needed > capacity_ - TextLength()) throw ReportPaneFullError();
    const auto position = static_cast<std::uint32_t>(text_.size());
    text_.append(text).append(LineBreak);
    recordInsertion(position, static_cast<std::uint32_t>(needed));
    caret_ = TextLength();
}

void MemoryReportPane::AppendReportLine(std::string_view text, Color color) {
    insertFormat_ = TextFormat{color, insertFormat_.bold};
    const auto needed = static_cast<std::int64_t>(text.size() + LineBreak.size());
    if (needed > capacity_ - TextLength()) throw ReportPaneFullError();
    const auto position = static_cast<std::uint32_t>(text_.size());
    text_.append(text).append(LineBreak);
    lineStarts_.push_back(static_cast<std::uint32_t>(text_.size()));
    runs_.append(position, insertFormat_);
    caret_ = TextLength();
}

void MemoryReportPane::AppendWordOfRun(std::string_view word, std::string_view run) {
    const std::size_t lineLength = WordIndent.size() + word.size() + WordTrail.size();
    const std::int64_t room = capacity_ - TextLength();
    if (static_cast<std::int64_t>(lineLength + LineBreak.size()) > room) throw ReportPaneFullError();
    // Delims: the run without CR and LF, shown when a byte is above 32; cut to the room left
    // before the line break, never inside a character.
    std::size_t delims = 0;
    bool shows = false;
    for (const char c : run) {
        if (c == '\r' || c == '\n') continue;
        ++delims;
        shows = shows || static_cast<unsigned char>(c) > 32;
    }
    std::size_t kept = shows ? delims : 0;
    const auto delimsRoom = static_cast<std::size_t>(room - static_cast<std::int64_t>(lineLength + LineBreak.size()));
    if (kept > delimsRoom) {
        std::string all;
        for (const char c : run) {
            if (c != '\r' && c != '\n') all.push_back(c);
        }
        kept = prefixFitting(all, static_cast<std::int64_t>(delimsRoom)).size();
    }
    const TextFormat lineFormat = insertFormat_;
    const auto position = static_cast<std::uint32_t>(text_.size());
    const std::size_t total = lineLength + kept + LineBreak.size();
    auto write = [&](char* buffer, std::size_t) noexcept {
        char* at = buffer + position;
        std::memcpy(at, WordIndent.data(), WordIndent.size());
        at += WordIndent.size();
        std::memcpy(at, word.data(), word.size());
        at += word.size();
        std::memcpy(at, WordTrail.data(), WordTrail.size());
        at += WordTrail.size();
        for (std::size_t k = 0, taken = 0; taken < kept; ++k) {
            if (run[k] == '\r' || run[k] == '\n') continue;
            *at++ = run[k];
            ++taken;
        }
        *at++ = '\r';
        *at = '\n';
        // The size meant, not the one passed in: where the string grows, this library
        // passes its new capacity.
        return position + total;
    };
#ifdef __cpp_lib_string_resize_and_overwrite
    text_.resize_and_overwrite(position + total, write);
#else
    text_.resize(position + total);
    write(text_.data(), text_.size());
#endif
    runs_.append(position, lineFormat);
    if (kept > 0) {
        runs_.append(static_cast<std::uint32_t>(position + lineLength), TextFormat{Red, true});
        runs_.append(static_cast<std::uint32_t>(position + lineLength + kept), lineFormat);
    }
    lineStarts_.push_back(static_cast<std::uint32_t>(text_.size()));
    caret_ = TextLength();
    insertFormat_ = lineFormat;
}

void MemoryReportPane::Reserve(std::int64_t textBytes, std::int64_t lines) {
    text_.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(textBytes, 0, capacity_)));
    lineStarts_.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(lines, 0, capacity_ / 2)));
}

std::int64_t MemoryReportPane::TextLength() const {
    return static_cast<std::int64_t>(text_.size());
}

void MemoryReportPane::SetCaret(std::int64_t position) {
    caret_ = std::clamp<std::int64_t>(position, 0, TextLength());
    insertFormat_ = caret_ == 0 ? TextFormat{} : FormatAt(caret_ - 1);
}

void MemoryReportPane::InsertAtCaret(std::string_view text) {
    const std::string_view taken = fittingPrefix(text);
    if (taken.empty()) return;
    const auto position = static_cast<std::uint32_t>(caret_);
    text_.insert(position, taken);
    recordInsertion(position, static_cast<std::uint32_t>(taken.size()));
    caret_ += static_cast<std::int64_t>(taken.size());
}

void MemoryReportPane::ScrollCaretIntoView() {
    if (scrollHandler_) scrollHandler_(caret_);
}

std::int64_t MemoryReportPane::LineCount() const {
    return static_cast<std::int64_t>(lineStarts_.size());
}

std::int64_t MemoryReportPane::LineStart(std::int64_t line) const {
    assert(line >= 0 && line < LineCount());
    return lineStarts_[static_cast<std::size_t>(line)];
}

std::string_view MemoryReportPane::Line(std::int64_t line) const {
    const std::int64_t start = LineStart(line);
    const std::int64_t end = line + 1 < LineCount() ? LineStart(line + 1) - 2 : TextLength();
    return std::string_view(text_).substr(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(end - start));
}

std::int64_t MemoryReportPane::LongestLine() const {
    std::uint32_t longest = 0;
    for (std::size_t k = 1; k < lineStarts_.size(); ++k) {
        longest = std::max(longest, lineStarts_[k] - lineStarts_[k - 1]);
    }
    const auto last = static_cast<std::int64_t>(text_.size()) - lineStarts_.back();
    return std::max<std::int64_t>(longest > 2 ? longest - 2 : 0, last);
}

bool MemoryReportPane::IsPrintableAscii() const {
    // Bytes outside 0x20 to 0x7E must all be the CR and LF of the line breaks: one of each a
    // break, and so as many of them as there are breaks.
    std::size_t others = 0;
    std::size_t at = 0;
    const char* const bytes = text_.data();
#if defined(__SSE2__)
    // Outside bytes are counted in byte lanes (each compare adds 1 where it holds), summed
    // into 64-bit lanes before a byte lane could overflow.
    __m128i counts = _mm_setzero_si128();
    __m128i lanes = _mm_setzero_si128();
    unsigned inLanes = 0;
    for (; at + 16 <= text_.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        // Below 0x20 and, as signed bytes, from 0x7F on (0x80 and above are negative).
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)),
                                             _mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x7E)));
        if ((static_cast<std::uint32_t>(_mm_movemask_epi8(outside)) &
             ~byte_masks::LineBreakMask(chunk)) != 0) {
            return false;
        }
        lanes = _mm_sub_epi8(lanes, outside);
        if (++inLanes == 255) {
            counts = _mm_add_epi64(counts, _mm_sad_epu8(lanes, _mm_setzero_si128()));
            lanes = _mm_setzero_si128();
            inLanes = 0;
        }
    }
    counts = _mm_add_epi64(counts, _mm_sad_epu8(lanes, _mm_setzero_si128()));
    others += static_cast<std::size_t>(_mm_cvtsi128_si64(counts)) +
              static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counts, counts)));
#endif
    for (; at < text_.size(); ++at) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b >= 0x20 && b <= 0x7E) continue;
        if (b != '\r' && b != '\n') return false;
        ++others;
    }
    if (others != 2 * (lineStarts_.size() - 1)) return false;
    // As many as the breaks, but each break must be CR then LF, where the line starts say.
    for (std::size_t k = 1; k < lineStarts_.size(); ++k) {
        if (bytes[lineStarts_[k] - 2] != '\r' || bytes[lineStarts_[k] - 1] != '\n') return false;
    }
    return true;
}

std::int64_t MemoryReportPane::LineOf(std::int64_t position) const {
    const auto clamped =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, TextLength()));
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), clamped);
    return (after - lineStarts_.begin()) - 1;
}

TextFormat MemoryReportPane::FormatAt(std::int64_t position) const {
    if (position < 0 || position >= TextLength()) return TextFormat{};
    return runs_.at(static_cast<std::uint64_t>(position));
}

void MemoryReportPane::SetScrollHandler(std::function<void(std::int64_t)> handler) {
    scrollHandler_ = std::move(handler);
}

/// The longest start of text of at most room bytes, never ending inside a UTF-8 character.
std::string_view MemoryReportPane::prefixFitting(std::string_view text, std::int64_t room) {
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
    if (text.size() <= limit) return text;
    std::size_t length = limit;
    while (length > 0 && isUtf8Continuation(text[length])) --length;
    return text.substr(0, length);
}

/// The longest start of text that fits in the room left.
std::string_view MemoryReportPane::fittingPrefix(std::string_view text) const {
    return prefixFitting(text, capacity_ - TextLength());
}

/// Brings the line index and the runs up to date after length bytes were put into text_ at
/// position with the insertion format.
void MemoryReportPane::recordInsertion(std::uint32_t position, std::uint32_t length) {
    indexInsertedLines(position, length);
    runs_.insert(position, length, static_cast<std::uint32_t>(text_.size() - length), insertFormat_);
}

// Only line starts after position change, so the cost is the tail of the index plus the
// inserted bytes: next to nothing for the parse run, which inserts just before the last CR LF.
void MemoryReportPane::indexInsertedLines(std::uint32_t position, std::uint32_t length) {
    // Appending, the common case, skips the search.
    auto tail = lineStarts_.back() <= position
                    ? lineStarts_.end()
                    : std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    // A start at position + 1 belongs to a CR LF the insertion has just pulled apart.
    if (tail != lineStarts_.end() && *tail == position + 1) tail = lineStarts_.erase(tail);
    for (auto it = tail; it != lineStarts_.end(); ++it) *it += length;

    // New CR LF pairs have their CR from the byte before position to the last inserted byte.
    const std::size_t from = position > 0 ? position - 1 : 0;
    const std::size_t to = std::size_t{position} + length;
    const std::string_view window = std::string_view(text_).substr(0, to + 1);
    auto forEachNewLineStart = [&](auto&& take) {
        for (auto i = window.find('\r', from); i < to; i = window.find('\r', i + 1)) {
            if (i + 1 < window.size() && window[i + 1] == '\n') {
                take(static_cast<std::uint32_t>(i + 2));
            }
        }
    };
    if (tail == lineStarts_.end()) {
        forEachNewLineStart([&](std::uint32_t start) { lineStarts_.push_back(start); });
        return;
    }
    std::size_t count = 0;
    forEachNewLineStart([&](std::uint32_t) { ++count; });
    if (count == 0) return;
    auto slot = lineStarts_.insert(tail, count, 0);
    forEachNewLineStart([&](std::uint32_t start) { *slot++ = start; });
}

}  // namespace clausemill
