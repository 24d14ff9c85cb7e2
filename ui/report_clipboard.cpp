/*
 * Cuts a byte range out of the report and builds its clipboard forms. The plain text is taken in
 * one cut, while the HTML and RTF grow side by side in one walk over the lines and, within each
 * line, over the format runs, so both receive the same pieces in the same order. ReportMimeData
 * then files the finished clip under its clipboard types.
 */
#include "ui/report_clipboard.h"

#include <QMimeData>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "report/document_heads.h"
#include "report/html.h"
#include "report/memory_report_pane.h"
#include "report/rtf.h"
#include "ui/display_line.h"

namespace clausemill {

namespace {

std::string htmlColor(Color color) {
    // Room for "#", six hex digits and the terminator, which suffices while each channel is at
    // most 255.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.red, color.green, color.blue);
    return hex;
}

}  // namespace

ReportClip ClipReport(const MemoryReportPane& pane, std::int64_t from, std::int64_t to) {
    // The order matters: to is clamped against the corrected from, so a reversed range becomes an
    // empty one.
    from = std::clamp<std::int64_t>(from, 0, pane.TextLength());
    to = std::clamp<std::int64_t>(to, from, pane.TextLength());
    const std::string_view all = pane.Text();
    const std::string plain =
        WithNewlines(all.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    // The heads of the renderings' documents (report/document_heads.h), the RTF's on one line.
    using namespace document_heads;
    std::string html(HtmlClipStart);
    std::string rtf(RtfStart);
    rtf.append(RtfFontTable).append(RtfColorTable).append(RtfPlainText).append(" ");
    const std::vector<FormatRun>& runs = pane.Runs();
    for (std::int64_t line = pane.LineOf(from); line < pane.LineCount(); ++line) {
        const std::int64_t start = pane.LineStart(line);
        const std::int64_t end = start + static_cast<std::int64_t>(pane.Line(line).size());
        const std::int64_t last = std::min(to, end);
        std::size_t run = RunIndexAt(runs, static_cast<std::uint64_t>(std::max(from, start)));
        // Each pass takes the part of one run that lies in this line and range. With a line at 0
        // to 10, runs starting at 0 and 5, and a range from 3 to 8, the pieces are [3, 5) and [5,
        // 8).
        for (std::int64_t at = std::max(from, start); at < last; ++run) {
            const std::int64_t stop =
                run + 1 < runs.size() ? std::min<std::int64_t>(runs[run + 1].start, last) : last;
            const TextFormat format = runs[run].format;
            const std::string_view piece =
                all.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(stop - at));
            html.append("<span style=\"color:").append(htmlColor(format.color));
            if (format.bold) html.append(";font-weight:bold");
            html.append("\">");
            AppendHtmlText(html, piece);
            html.append("</span>");
            // The braces confine colour and bold to this piece. The space pushed below ends the
            // last control word and is not shown as text; without it, letters or digits of the
            // piece could be read as part of that word.
            rtf.append("{\\cf").append(std::to_string(RtfColorIndex(format.color)));
            if (format.bold) rtf.append("\\b");
            rtf.push_back(' ');
            AppendRtfText(rtf, piece);
            rtf.push_back('}');
            at = stop;
        }
        // The line's break, when the range takes it in.
        if (end + 2 > to || line + 1 >= pane.LineCount()) break;
        html.push_back('\n');
        rtf.append("\\par\n");
    }
    html.append(HtmlClipEnd);
    rtf.append(RtfEnd);
    return {QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size())),
            QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())),
            QByteArray::fromStdString(rtf)};
}

// The caller owns the result; QClipboard::setMimeData takes ownership, so it must be given the
// released pointer.
std::unique_ptr<QMimeData> ReportMimeData(const ReportClip& clip) {
    auto data = std::make_unique<QMimeData>();
    data->setText(clip.text);
    data->setHtml(clip.html);
    data->setData(QStringLiteral("text/rtf"), clip.rtf);
    data->setData(QStringLiteral("application/rtf"), clip.rtf);
    return data;
}

}  // namespace clausemill
