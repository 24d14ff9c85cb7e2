#include "testing/stream_report_pane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "report/display_rule.h"

namespace clausemill {

namespace {

constexpr std::string_view LineBreak = "\r\n";

// Lines are kept until this many bytes are held, then written together: one pass of the
// formatter per batch instead of per line.
constexpr std::size_t kBatchBytes = 64 * 1024;
// The output buffer; the sink sees pieces of about this size.
constexpr std::size_t kOutputCapacity = std::size_t{1} << 20;
// Most bytes one piece of formatting (an SGR sequence, a picture, a line break) writes.
constexpr std::size_t kMaxPieceBytes = 16;

enum class ByteKind : std::uint8_t {
    Plain,           // printable ASCII and TAB: written as it is
    Control,         // the other C0 controls and DEL: written as their picture
    CarriageReturn,  // a line break when LF follows, else a control
    NonAscii,        // starts a UTF-8 sequence, or is not UTF-8
};

constexpr std::array<ByteKind, 256> makeByteKinds() {
    std::array<ByteKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        kinds[b] = b >= 0x80                ? ByteKind::NonAscii
                   : b == '\r'              ? ByteKind::CarriageReturn
                   : b == '\t'              ? ByteKind::Plain
                   : b < 0x20 || b == 0x7F ? ByteKind::Control
                                            : ByteKind::Plain;
    }
    return kinds;
}
constexpr std::array<ByteKind, 256> kByteKind = makeByteKinds();

/// The SGR colour code of a report colour, 0 for black (the terminal's default) and for any
/// colour the report does not use.
constexpr int sgrColor(Color color) {
    if (color == Blue) return 34;
    if (color == Green) return 32;
    if (color == Red) return 31;
    return 0;
}

constexpr bool looksSame(TextFormat a, TextFormat b) {
    return sgrColor(a.color) == sgrColor(b.color) && a.bold == b.bold;
}

// Marks (high bit of the byte) the bytes of word that are not printable ASCII: below 0x20 (TAB
// included, which the caller then takes as plain), DEL, or 0x80 and above. The lowest mark is
// always exact; marks above it may be false, from the borrow of the subtractions.
constexpr std::uint64_t nonPrintableMarks(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t below20 = (word - kOnes * 0x20) & ~word;
    const std::uint64_t del = word ^ (kOnes * 0x7F);
    const std::uint64_t isDel = (del - kOnes) & ~del;
    return (word | below20 | isDel) & kHigh;
}

/// The end of the run of plain bytes from position, at most stop. Report lines are mostly
/// spaces and letters, so eight bytes are tested at a time (the bytes are little-endian in the
/// word: its lowest mark is the first byte that is not plain).
std::size_t plainRunEnd(const unsigned char* text, std::size_t position, std::size_t stop) {
    static_assert(std::endian::native == std::endian::little);
    while (stop - position >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text + position, 8);
        const std::uint64_t marks = nonPrintableMarks(word);
        if (marks == 0) {
            position += 8;
            continue;
        }
        position += static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        if (text[position] != '\t') return position;
        ++position;
    }
    while (position < stop && kByteKind[text[position]] == ByteKind::Plain) ++position;
    return position;
}

}  // namespace

StreamReportPane::StreamReportPane(Sink sink, bool color)
    : sink_(std::move(sink)), color_(color), output_(new char[kOutputCapacity]) {}

StreamReportPane::~StreamReportPane() {
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; Finish is the call that does.
    }
}

void StreamReportPane::Clear() {
    if (!pending_.empty()) writePending();
    if (!atLineStart_) writeLineBreak();
    pendingStart_ = 0;
    caret_ = 0;
    insertFormat_ = TextFormat{};
    writtenFormat_ = TextFormat{};
}

void StreamReportPane::SetColor(Color color) { insertFormat_.color = color; }

void StreamReportPane::SetBold(bool bold) { insertFormat_.bold = bold; }

void StreamReportPane::AppendLine(std::string_view text) {
    // The held lines may go once the last of them is complete: the new line becomes the last.
    if (pending_.size() >= kBatchBytes && pending_.ends_with(LineBreak)) writePending();
    const std::size_t start = pending_.size();
    pending_.append(text).append(LineBreak);
    if (color_) {
        runs_.insert(static_cast<std::uint32_t>(start),
                     static_cast<std::uint32_t>(text.size() + LineBreak.size()),
                     static_cast<std::uint32_t>(start), insertFormat_);
    }
    caret_ = TextLength();
}

std::int64_t StreamReportPane::TextLength() const {
    return pendingStart_ + static_cast<std::int64_t>(pending_.size());
}

void StreamReportPane::SetCaret(std::int64_t position) {
    position = std::clamp<std::int64_t>(position, 0, TextLength());
    if (position == 0) {
        insertFormat_ = TextFormat{};
    } else if (position > pendingStart_) {
        insertFormat_ = pendingFormatAt(static_cast<std::size_t>(position - 1 - pendingStart_));
    } else if (position == pendingStart_) {
        insertFormat_ = writtenFormat_;
    } else {
        throw std::logic_error("StreamReportPane: the caret cannot move into lines already written");
    }
    caret_ = position;
}

void StreamReportPane::InsertAtCaret(std::string_view text) {
    if (text.empty()) return;
    if (caret_ < pendingStart_) {
        throw std::logic_error("StreamReportPane: cannot insert into lines already written");
    }
    const auto offset = static_cast<std::uint32_t>(caret_ - pendingStart_);
    const auto length = static_cast<std::uint32_t>(text.size());
    const auto oldSize = static_cast<std::uint32_t>(pending_.size());
    pending_.insert(offset, text);
    caret_ += length;
    // Without colour nothing shows the formats: no runs are kept.
    if (color_) runs_.insert(offset, length, oldSize, insertFormat_);
}

void StreamReportPane::ScrollCaretIntoView() {}

void StreamReportPane::Finish() {
    if (!pending_.empty()) writePending();
    if (!atLineStart_) writeLineBreak();
    drainOutput();
}

TextFormat StreamReportPane::pendingFormatAt(std::size_t offset) const {
    return runs_.empty() ? TextFormat{} : runs_.at(offset);
}

// Formats every held byte into the output. Run boundaries only change the wanted format; the
// SGR codes follow it lazily, before the next visible character.
void StreamReportPane::writePending() {
    const auto* text = reinterpret_cast<const unsigned char*>(pending_.data());
    const std::size_t size = pending_.size();
    const std::vector<FormatRun>& runs = runs_.runs();
    std::size_t run = 0;
    std::size_t position = 0;
    if (runs.empty()) position = writeEscaped(text, size, 0, size);  // no colour
    while (position < size) {
        while (run + 1 < runs.size() && runs[run + 1].start <= position) ++run;
        wantedFormat_ = runs[run].format;
        const std::size_t end = run + 1 < runs.size() ? runs[run + 1].start : size;
        position = writeEscaped(text, size, position, end);
    }
    pendingStart_ += static_cast<std::int64_t>(size);
    if (!runs.empty()) writtenFormat_ = runs.back().format;
    pending_.clear();
    runs_.clear();
}

// Writes the characters that start before stop. A line break or a UTF-8 sequence that a run
// boundary cuts is read whole, so the position returned may lie past stop.
std::size_t StreamReportPane::writeEscaped(const unsigned char* text, std::size_t size,
                                           std::size_t position, std::size_t stop) {
    while (position < stop) {
        const std::size_t plainEnd = plainRunEnd(text, position, stop);
        if (plainEnd > position) {
            writeVisible(reinterpret_cast<const char*>(text + position), plainEnd - position);
            position = plainEnd;
            continue;
        }
        const unsigned char byte = text[position];
        switch (kByteKind[byte]) {
            case ByteKind::CarriageReturn:
                if (position + 1 < size && text[position + 1] == '\n') {
                    writeLineBreak();
                    position += 2;
                    break;
                }
                position += writeDisplayed(text, size, position);
                break;
            case ByteKind::Control:
            case ByteKind::NonAscii:
                position += writeDisplayed(text, size, position);
                break;
            case ByteKind::Plain:  // taken by plainRunEnd; kept here so every path advances
                writeVisible(reinterpret_cast<const char*>(text + position), 1);
                ++position;
                break;
        }
    }
    return position;
}

// Writes the character at position as the display rule shows it; returns its length.
std::size_t StreamReportPane::writeDisplayed(const unsigned char* text, std::size_t size,
                                             std::size_t position) {
    const std::string_view all(reinterpret_cast<const char*>(text), size);
    const Utf8Char c = DecodeUtf8(all, position);
    const char32_t shown = DisplayedCodePoint(c.codePoint, TabShown::AsItself);
    if (shown == c.codePoint && c.valid) {
        writeVisible(all.data() + position, c.length);
    } else {
        std::string symbol;
        AppendUtf8(symbol, shown);
        writeVisible(symbol.data(), symbol.size());
    }
    return c.length;
}

void StreamReportPane::writeVisible(const char* text, std::size_t length) {
    if (color_ && !looksSame(terminalFormat_, wantedFormat_)) writeFormat(wantedFormat_);
    atLineStart_ = false;
    while (length > 0) {
        const std::size_t piece = std::min(length, kOutputCapacity / 2);
        reserveOutput(piece);
        std::memcpy(output_.get() + outputSize_, text, piece);
        outputSize_ += piece;
        text += piece;
        length -= piece;
    }
}

// The SGR sequence from the terminal's current look to format: a reset first when something
// has to be switched off, then the colour and bold that are missing.
void StreamReportPane::writeFormat(TextFormat format) {
    reserveOutput(kMaxPieceBytes);
    char* out = output_.get() + outputSize_;
    char* const begin = out;
    *out++ = '\x1b';
    *out++ = '[';
    int color = sgrColor(terminalFormat_.color);
    bool bold = terminalFormat_.bold;
    const int wantedColor = sgrColor(format.color);
    if ((bold && !format.bold) || (color != 0 && wantedColor == 0)) {
        *out++ = '0';
        color = 0;
        bold = false;
    }
    if (wantedColor != color) {
        if (out - begin > 2) *out++ = ';';
        *out++ = static_cast<char>('0' + wantedColor / 10);
        *out++ = static_cast<char>('0' + wantedColor % 10);
    }
    if (format.bold && !bold) {
        if (out - begin > 2) *out++ = ';';
        *out++ = '1';
    }
    *out++ = 'm';
    outputSize_ += static_cast<std::size_t>(out - begin);
    terminalFormat_ = format;
}

void StreamReportPane::writeLineBreak() {
    reserveOutput(kMaxPieceBytes);
    if (color_) {
        std::memcpy(output_.get() + outputSize_, "\x1b[0m", 4);
        outputSize_ += 4;
        terminalFormat_ = TextFormat{};
    }
    output_[outputSize_++] = '\n';
    atLineStart_ = true;
}

void StreamReportPane::reserveOutput(std::size_t length) {
    if (kOutputCapacity - outputSize_ < length) drainOutput();
}

void StreamReportPane::drainOutput() {
    if (outputSize_ == 0) return;
    const std::string_view piece(output_.get(), outputSize_);
    outputSize_ = 0;
    sink_(piece);
}

}  // namespace clausemill
