#pragma once
// The input pane holds its text as a Qt document; the parse run reads UTF-8 with CR LF line
// breaks. These conversions are all that passes between them, one pass each, so a book-sized
// text moves quickly.
//
// Four characters a document takes for its own structure: U+2029 (its block separator) and
// U+FDD0, U+FDD1 (frame marks) become line breaks when put in, and U+2028 stays but is
// shown and read as one. A text holds them as ordinary characters, so the pane holds each as
// a visible stand-in, the symbol the report shows for it (U+2424 for the separators, U+FFFD
// for the noncharacters), marked in its character format with the character it stands for;
// reading the pane turns every marked stand-in back into that character. Unmarked stand-in
// symbols are the symbols themselves, and a separator typed in the pane stays a line break.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QTextDocument;

namespace clausemill {

/// A character of the text at a position of the document's raw text (one UTF-16 unit).
struct HeldCharacter {
    std::int64_t position = 0;
    char32_t character = 0;
};

/// The parse run's text from a document's raw text (QTextDocument::toRawText()): paragraph
/// and line separators (U+2029, U+2028) become CR LF, everything else is kept as it is (a
/// no-break space stays one) and encoded as UTF-8; at the positions of held, ascending, the
/// held character instead.
std::string ParseTextFromMemo(QStringView rawText, std::span<const HeldCharacter> held = {});

/// The pane's text for a UTF-8 text with CR LF line breaks: each CR LF becomes the '\n' Qt
/// expects; lone CR and LF are passed on as they are. The four characters above are passed on
/// too (see SetMemoText for the pane's own form).
QString MemoTextFromParseText(std::string_view text);

/// Replaces the pane's text with text (UTF-8, CR LF line breaks), the four characters above
/// held by marked stand-ins. The pane is left unmodified, with nothing to undo.
void SetMemoText(QPlainTextEdit& memo, std::string_view text);

/// The parse run's text of the whole document, marked stand-ins read as what they stand for.
std::string MemoParseText(const QTextDocument& document);
/// The same for the document's characters [from, to).
std::string MemoParseText(const QTextDocument& document, int from, int to);

/// Makes the pane type, next to a stand-in, the characters themselves: a text cursor takes the
/// format of the character before it, and so would the stand-in's mark.
void KeepTypedTextUnmarked(QPlainTextEdit& memo);

}  // namespace clausemill
