#pragma once
// A report pane that writes the report out as the parse run produces it, for a terminal, a
// pipe or a file, instead of holding it: memory stays at one batch of lines whatever the
// report's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/format_runs.h"
#include "report/report_pane.h"

namespace clausemill {

/// Writes each finished report line once, followed by "\n" instead of CR LF. Only the last line
/// can still change, and only it can be looked at: moving the caret into lines already written
/// (anywhere but 0) or inserting there throws std::logic_error. The parse run needs no more.
///
/// With colour on, each line carries ANSI SGR codes for the report's look: blue 34, green 32,
/// red 31, bold 1, and a reset (0) before every line break. Black, the default, has no code.
/// In every mode, characters are shown by the display rule (report/display_rule.h), TAB kept,
/// so no control, bidi or line-breaking character reaches the terminal raw: C0 controls other
/// than TAB become U+2400 + code, DEL becomes U+2421, U+2028 and U+2029 become U+2424, and C1
/// controls, invisible format characters, noncharacters and bytes that are not UTF-8 become
/// U+FFFD. A CR or LF that is not part of a line break is such a control character.
///
/// The pane has no capacity limit: AppendLine never throws ReportPaneFullError.
class StreamReportPane : public ReportPane {
public:
    /// Receives the output in large pieces; what it throws propagates out of the pane's calls.
    using Sink = std::function<void(std::string_view)>;

    StreamReportPane(Sink sink, bool color);
    /// Writes what is left, like Finish, swallowing errors; call Finish to see them.
    ~StreamReportPane() override;
    StreamReportPane(const StreamReportPane&) = delete;
    StreamReportPane& operator=(const StreamReportPane&) = delete;

    /// Finishes the report written so far (it stays in the output) and starts a new, empty one.
    void Clear() override;
    void SetColor(Color color) override;
    void SetBold(bool bold) override;
    void AppendLine(std::string_view text) override;
    std::int64_t TextLength() const override;
    void SetCaret(std::int64_t position) override;
    void InsertAtCaret(std::string_view text) override;
    /// Nothing to scroll: a stream shows what it is given.
    void ScrollCaretIntoView() override;

    /// Writes every line still held (a last line without CR LF gets its "\n") and hands all
    /// output to the sink.
    void Finish();

private:
    TextFormat pendingFormatAt(std::size_t offset) const;
    void writePending();
    std::size_t writeEscaped(const unsigned char* text, std::size_t size, std::size_t position,
                             std::size_t stop);
    std::size_t writeDisplayed(const unsigned char* text, std::size_t size, std::size_t position);
    void writeVisible(const char* text, std::size_t length);
    void writeFormat(TextFormat format);
    void writeLineBreak();
    void reserveOutput(std::size_t length);
    void drainOutput();

    Sink sink_;
    bool color_;
    // Report text not yet written, from report position pendingStart_; it always holds the
    // last complete line, and lines before it in batches, so writing is done in large pieces.
    std::string pending_;
    FormatRuns runs_;  // of pending_, starts relative to it; none without colour
    std::int64_t pendingStart_ = 0;
    std::int64_t caret_ = 0;
    TextFormat insertFormat_;
    TextFormat writtenFormat_;   // of the last report byte written
    TextFormat terminalFormat_;  // what the SGR codes written so far have set
    TextFormat wantedFormat_;    // of the report bytes being written
    bool atLineStart_ = true;
    std::unique_ptr<char[]> output_;
    std::size_t outputSize_ = 0;
};

}  // namespace clausemill
