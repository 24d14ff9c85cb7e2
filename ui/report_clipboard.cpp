#include "ui/report_clipboard.h"

#include <QMimeData>
#include <algorithm>
#include <array>
#include <string>

#include "report/memory_report_pane.h"
#include "ui/display_line.h"

namespace clausemill {

namespace {

// The RTF colour table's entries: \cf1 blue, \cf2 green, \cf3 red; \cf0 the default.
int rtfColorIndex(Color color) {
    if (color == Blue) return 1;
    if (color == Green) return 2;
    if (color == Red) return 3;
    return 0;
}

QString htmlColor(Color color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red, 2, 16, QLatin1Char('0'))
        .arg(color.green, 2, 16, QLatin1Char('0'))
        .arg(color.blue, 2, 16, QLatin1Char('0'));
}

// RTF is 7-bit: \, { and } are escaped, every other character outside ASCII is written as
// \uN? with N the signed 16-bit value of each UTF-16 unit, '?' for readers without Unicode.
void appendRtf(QByteArray& rtf, const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            rtf.append('\\').append(static_cast<char>(u));
        } else if (u >= 0x20 && u < 0x7F) {
            rtf.append(static_cast<char>(u));
        } else {
            rtf.append("\\u").append(QByteArray::number(static_cast<std::int16_t>(u))).append('?');
        }
    }
}

}  // namespace

ReportClip ClipReport(const MemoryReportPane& pane, std::int64_t from, std::int64_t to) {
    from = std::clamp<std::int64_t>(from, 0, pane.TextLength());
    to = std::clamp<std::int64_t>(to, from, pane.TextLength());
    ReportClip clip;
    const std::string plain = WithNewlines(pane.Text().substr(
        static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    clip.text = QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    clip.html = QStringLiteral("<pre style=\"font-family: Arial, 'Liberation Sans', sans-serif; "
                               "font-size: 10pt\">");
    clip.rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
               "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
               "\\red255\\green0\\blue0;}\\f0\\fs20 ";
    const std::vector<FormatRun>& runs = pane.Runs();
    for (std::int64_t line = pane.LineOf(from); line < pane.LineCount(); ++line) {
        const std::int64_t start = pane.LineStart(line);
        if (start >= to && line > pane.LineOf(from)) break;
        const std::string_view text = pane.Line(line);
        const std::int64_t end = start + static_cast<std::int64_t>(text.size());
        const std::int64_t first = std::max(from, start);
        const std::int64_t last = std::min(to, end);
        if (first < last) {
            const DisplayLine shown = MakeDisplayLine(text);
            std::size_t run = RunIndexAt(runs, static_cast<std::uint64_t>(first));
            for (std::int64_t at = first; at < last; ++run) {
                const std::int64_t stop =
                    run + 1 < runs.size() ? std::min<std::int64_t>(runs[run + 1].start, last) : last;
                const TextFormat format = runs[run].format;
                const qsizetype a = shown.indexOfByte(at - start);
                const QString piece = shown.text.sliced(a, shown.indexOfByte(stop - start) - a);
                clip.html += QStringLiteral("<span style=\"color:%1%2\">%3</span>")
                                 .arg(htmlColor(format.color),
                                      format.bold ? QStringLiteral(";font-weight:bold") : QString(),
                                      piece.toHtmlEscaped());
                clip.rtf.append("{\\cf").append(QByteArray::number(rtfColorIndex(format.color)));
                if (format.bold) clip.rtf.append("\\b");
                clip.rtf.append(' ');
                appendRtf(clip.rtf, piece);
                clip.rtf.append('}');
                at = stop;
            }
        }
        // The line's break, when the range goes past it.
        if (end + 2 <= to && line + 1 < pane.LineCount()) {
            clip.html += QLatin1Char('\n');
            clip.rtf.append("\\par\n");
        } else if (end + 2 > to) {
            break;
        }
    }
    clip.html += QStringLiteral("</pre>");
    clip.rtf.append('}');
    return clip;
}

std::unique_ptr<QMimeData> ReportMimeData(const ReportClip& clip) {
    auto data = std::make_unique<QMimeData>();
    data->setText(clip.text);
    data->setHtml(clip.html);
    data->setData(QStringLiteral("text/rtf"), clip.rtf);
    data->setData(QStringLiteral("application/rtf"), clip.rtf);
    return data;
}

}  // namespace clausemill
