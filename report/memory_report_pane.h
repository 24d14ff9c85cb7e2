#pragma once
// The report model: the whole report in one UTF-8 buffer with a line index and colour/bold
// runs. It holds a book-sized report compactly; the window's view paints from it and tests
// read it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/format_runs.h"
#include "report/report_pane.h"

namespace clausemill {

class MemoryReportPane : public ReportPane {
public:
    /// The default capacity: 256 MiB of report text, the report of a 60 MiB book.
    static constexpr std::int64_t DefaultCapacity = std::int64_t{256} << 20;
    /// Positions are kept as 32-bit offsets; a larger capacity is reduced to this.
    static constexpr std::int64_t MaxCapacity = 0xFFFF'FFFF;

    explicit MemoryReportPane(std::int64_t capacity = DefaultCapacity);

    void Clear() override;
    void SetColor(Color color) override;
    void SetBold(bool bold) override;
    void AppendLine(std::string_view text) override;
    std::int64_t TextLength() const override;
    void SetCaret(std::int64_t position) override;
    void InsertAtCaret(std::string_view text) override;
    void ScrollCaretIntoView() override;

    /// The parse run's own writes, each the same as the pane operations it stands for but
    /// without their general cases, for a report written line after line at the end:
    /// AppendReportLine is SetColor(color) and AppendLine(text) with bold off;
    /// AppendWordOfRun is AppendLine of fifteen spaces, word and two spaces, then, when run
    /// holds a byte above 32, SetCaret before the line break, red bold, InsertAtCaret of run
    /// without its CR and LF, and SetCaret at the end. Both throw ReportPaneFullError as
    /// AppendLine does.
    void AppendReportLine(std::string_view text, Color color);
    void AppendWordOfRun(std::string_view word, std::string_view run);

    /// Makes room for a report of about textBytes bytes in lines lines, so writing it copies
    /// nothing as it grows (never beyond the capacity).
    void Reserve(std::int64_t textBytes, std::int64_t lines);

    std::int64_t Capacity() const { return capacity_; }
    /// The whole text, lines separated and ended by CR LF.
    std::string_view Text() const { return text_; }
    /// Lines as a view shows them: the text split at CR LF, so a report ending in CR LF has a
    /// final empty line and an empty pane has one empty line.
    std::int64_t LineCount() const;
    std::int64_t LineStart(std::int64_t line) const;
    /// The line's text without its CR LF.
    std::string_view Line(std::int64_t line) const;
    /// Bytes of the longest line (without its CR LF).
    std::int64_t LongestLine() const;
    /// Whether every line is printable ASCII (0x20 to 0x7E) and the text holds no CR or LF but
    /// its line breaks: then the text's bytes are the characters a view shows.
    bool IsPrintableAscii() const;
    /// The line holding byte position (the last line for TextLength()); positions outside the
    /// text are clamped to it.
    std::int64_t LineOf(std::int64_t position) const;

    /// Runs in order, adjacent runs always differ in format; empty for an empty text.
    const std::vector<FormatRun>& Runs() const { return runs_.runs(); }
    /// The format of the byte at position; the default black regular outside the text.
    TextFormat FormatAt(std::int64_t position) const;
    std::int64_t Caret() const { return caret_; }

    /// Called by ScrollCaretIntoView with the caret position; the view that paints the pane
    /// installs it.
    void SetScrollHandler(std::function<void(std::int64_t)> handler);

private:
    void recordInsertion(std::uint32_t position, std::uint32_t length);
    void indexInsertedLines(std::uint32_t position, std::uint32_t length);
    std::string_view fittingPrefix(std::string_view text) const;
    static std::string_view prefixFitting(std::string_view text, std::int64_t room);

    std::int64_t capacity_;
    std::string text_;
    // Offsets fit 32 bits (capacity <= MaxCapacity), halving the index of a 1.8-million-line
    // report. lineStarts_[0] == 0; one entry per line, a line starts after each CR LF.
    std::vector<std::uint32_t> lineStarts_;
    FormatRuns runs_;
    std::int64_t caret_ = 0;
    TextFormat insertFormat_;
    std::function<void(std::int64_t)> scrollHandler_;
};

}  // namespace clausemill
