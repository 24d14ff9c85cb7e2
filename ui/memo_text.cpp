#include "ui/memo_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "report/display_rule.h"

namespace clausemill {

namespace {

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

// Appends raw, the document's UTF-16, to text as UTF-8, each U+2029 and U+2028 (the document's
// paragraph and line separators) as CR LF, and an unpaired surrogate as U+FFFD. Returns whether
// raw holds a U+2424 or U+FFFD, which may be the stand-in of a held character. One pass, eight
// units at a time where they are ASCII, as a book's text nearly all is.
bool appendParseText(std::string& text, QStringView raw) {
    const char16_t* const units = raw.utf16();
    const std::size_t n = static_cast<std::size_t>(raw.size());
    const std::size_t old = text.size();
    text.resize(old + 3 * n);  // no unit makes more than three bytes (a pair makes four of two)
    char* const begin = text.data() + old;
    char* out = begin;
    bool standIns = false;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (n - i >= 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_and_si128(eight, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
            out += 8;
            i += 8;
        }
        if (i == n) break;
#endif
        const char32_t c = units[i++];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        if (c == 0x2029 || c == 0x2028) {
            *out++ = '\r';
            *out++ = '\n';
            continue;
        }
        char32_t code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i < n && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
            code = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            code = 0xFFFD;
        }
        standIns = standIns || code == 0x2424 || code == 0xFFFD;
        std::string encoded;
        AppendUtf8(encoded, code);
        std::memcpy(out, encoded.data(), encoded.size());
        out += encoded.size();
    }
    text.resize(old + static_cast<std::size_t>(out - begin));
    return standIns;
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
    std::string text;
    if (!appendParseText(text, part)) return text;  // no character that may be a stand-in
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
