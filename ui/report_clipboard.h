#pragma once
// What Copy puts on the clipboard from the report: the selected text as plain text, and as
// HTML and RTF with the report's colours and bold, so a paste into a word processor keeps
// the look. The plain text is the report's own, as selectedText() gives it; the HTML and RTF
// show characters as the report view shows them (report/display_rule.h), in the designed
// colours, as on paper, whatever the window's palette.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include <QMimeData>

namespace clausemill {

class MemoryReportPane;

/// The report's bytes [from, to) in the three forms.
struct ReportClip {
    QString text;     // the report's text, line breaks as '\n'
    QString html;     // a fragment: one <pre> of spans
    QByteArray rtf;   // a whole RTF document, ASCII
};
ReportClip ClipReport(const MemoryReportPane& pane, std::int64_t from, std::int64_t to);

/// The clip as clipboard data: text/plain, text/html, and RTF as text/rtf and application/rtf
/// (word processors on this desktop ask for one or the other).
std::unique_ptr<QMimeData> ReportMimeData(const ReportClip& clip);

}  // namespace clausemill
