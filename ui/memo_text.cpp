#include "ui/memo_text.h"

#include <QByteArray>
#include <cstring>

namespace clausemill {

namespace {

// U+2029 PARAGRAPH SEPARATOR and U+2028 LINE SEPARATOR in UTF-8: E2 80 A9 and E2 80 A8.
bool isSeparatorAt(const char* p, const char* end) {
    return end - p >= 3 && p[1] == '\x80' && (p[2] == '\xA9' || p[2] == '\xA8');
}

}  // namespace

std::string ParseTextFromMemo(const QString& rawText) {
    const QByteArray utf8 = rawText.toUtf8();
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();

    std::string text;
    // A separator of three bytes becomes two, so the text never outgrows its UTF-8 form.
    text.reserve(static_cast<std::size_t>(utf8.size()));
    while (p < end) {
        const void* lead = std::memchr(p, '\xE2', static_cast<std::size_t>(end - p));
        const char* stop = lead ? static_cast<const char*>(lead) : end;
        text.append(p, static_cast<std::size_t>(stop - p));
        if (stop == end) break;
        if (isSeparatorAt(stop, end)) {
            text += "\r\n";
            p = stop + 3;
        } else {
            text += *stop;
            p = stop + 1;
        }
    }
    return text;
}

QString MemoTextFromParseText(std::string_view text) {
    std::string lf;
    lf.reserve(text.size());
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t crlf = text.find("\r\n", from);
        if (crlf == std::string_view::npos) crlf = text.size();
        lf.append(text, from, crlf - from);
        if (crlf == text.size()) break;
        lf += '\n';
        from = crlf + 2;
    }
    return QString::fromUtf8(lf.data(), static_cast<qsizetype>(lf.size()));
}

}  // namespace clausemill
