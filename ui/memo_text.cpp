#include "ui/memo_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <vector>

#include "report/display_rule.h"

namespace clausemill {

namespace {

// U+2029 PARAGRAPH SEPARATOR and U+2028 LINE SEPARATOR in UTF-8: E2 80 A9 and E2 80 A8.
bool isSeparatorAt(const char* p, const char* end) {
    return end - p >= 3 && p[1] == '\x80' && (p[2] == '\xA9' || p[2] == '\xA8');
}

// The character format property that marks a stand-in with the character it stands for.
constexpr int HeldProperty = QTextFormat::UserProperty + 0x2028;

// The stand-in for one of the four characters, or 0 for any other character.
char16_t standInFor(char32_t c) {
    switch (c) {
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1: return static_cast<char16_t>(DisplayedCodePoint(c));
    default: return 0;
    }
}

void appendParseText(std::string& text, QStringView raw) {
    const QByteArray utf8 = raw.toUtf8();
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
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
}

// The marked stand-ins of document in [from, to), ascending.
std::vector<HeldCharacter> heldCharacters(const QTextDocument& document, int from, int to) {
    std::vector<HeldCharacter> held;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant mark = fragment.charFormat().property(HeldProperty);
            if (!mark.isValid()) continue;
            const auto character = static_cast<char32_t>(mark.toUInt());
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                const std::int64_t position = fragment.position() + i;
                if (position < from || position >= to) continue;
                if (text[i].unicode() == standInFor(character)) held.push_back({position, character});
            }
        }
    }
    return held;
}

}  // namespace

std::string ParseTextFromMemo(QStringView rawText, std::span<const HeldCharacter> held) {
    std::string text;
    // A separator of three bytes becomes two, so the text never outgrows its UTF-8 form.
    text.reserve(static_cast<std::size_t>(rawText.size()) * 3 / 2);
    qsizetype from = 0;
    for (const HeldCharacter& one : held) {
        appendParseText(text, rawText.sliced(from, static_cast<qsizetype>(one.position) - from));
        AppendUtf8(text, one.character);
        from = static_cast<qsizetype>(one.position) + 1;
    }
    appendParseText(text, rawText.sliced(from));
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
    // A U+FEFF the text begins with is a character of it: the decoder must not take it for
    // a byte-order mark and drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(lf.data(), static_cast<qsizetype>(lf.size())));
}

void SetMemoText(QPlainTextEdit& memo, std::string_view text) {
    QString shown = MemoTextFromParseText(text);
    // Runs of one held character, as [start, end) of shown.
    struct Run {
        qsizetype start, end;
        char32_t character;
    };
    std::vector<Run> runs;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t standIn = standInFor(shown[i].unicode());
        if (standIn == 0) continue;
        const char32_t character = shown[i].unicode();
        if (!runs.empty() && runs.back().end == i && runs.back().character == character) {
            ++runs.back().end;
        } else {
            runs.push_back({i, i + 1, character});
        }
        shown[i] = QChar(standIn);
    }
    // The pane gives the whole new text the format at its cursor, which may be a stand-in's.
    QTextCursor cursor = memo.textCursor();
    cursor.clearSelection();
    cursor.setCharFormat(QTextCharFormat());
    memo.setTextCursor(cursor);
    memo.setPlainText(shown);
    if (runs.empty()) return;
    QTextDocument& document = *memo.document();
    document.setUndoRedoEnabled(false);  // marking is part of the load, nothing to undo
    QTextCursor marker(&document);
    // One edit: the pane lays the text out once, not after every mark.
    marker.beginEditBlock();
    for (const Run& run : runs) {
        QTextCharFormat mark;
        mark.setProperty(HeldProperty, static_cast<uint>(run.character));
        marker.setPosition(static_cast<int>(run.start));
        marker.setPosition(static_cast<int>(run.end), QTextCursor::KeepAnchor);
        marker.mergeCharFormat(mark);
    }
    marker.endEditBlock();
    document.setUndoRedoEnabled(true);
    document.setModified(false);
    memo.moveCursor(QTextCursor::Start);
    memo.setCurrentCharFormat(QTextCharFormat());
}

std::string MemoParseText(const QTextDocument& document) {
    return MemoParseText(document, 0, document.characterCount() - 1);
}

std::string MemoParseText(const QTextDocument& document, int from, int to) {
    const QString raw = document.toRawText();
    from = std::clamp<int>(from, 0, static_cast<int>(raw.size()));
    to = std::clamp<int>(to, from, static_cast<int>(raw.size()));
    const QStringView part = QStringView(raw).sliced(from, to - from);
    const bool mayHoldStandIns = part.contains(QChar(0x2424)) || part.contains(QChar(0xFFFD));
    if (!mayHoldStandIns) return ParseTextFromMemo(part);
    std::vector<HeldCharacter> held = heldCharacters(document, from, to);
    for (HeldCharacter& one : held) one.position -= from;
    return ParseTextFromMemo(part, held);
}

void KeepTypedTextUnmarked(QPlainTextEdit& memo) {
    QObject::connect(&memo, &QPlainTextEdit::cursorPositionChanged, &memo, [&memo] {
        // With a selection, setting the format would restyle the selected text.
        if (memo.textCursor().hasSelection()) return;
        if (memo.currentCharFormat().hasProperty(HeldProperty)) {
            memo.setCurrentCharFormat(QTextCharFormat());
        }
    });
}

}  // namespace clausemill
