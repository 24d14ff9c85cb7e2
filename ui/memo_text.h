#pragma once
// The input pane holds its text as a Qt document; the parse run reads UTF-8 with CR LF line
// breaks. These two conversions are all that passes between them, one pass each, so a
// book-sized text moves quickly.

#include <QString>
#include <string>
#include <string_view>

namespace clausemill {

/// The parse run's text from a document's raw text (QTextDocument::toRawText()): paragraph
/// and line separators (U+2029, U+2028) become CR LF, everything else is kept as it is (a
/// no-break space stays one) and encoded as UTF-8.
std::string ParseTextFromMemo(const QString& rawText);

/// The pane's text for a UTF-8 text with CR LF line breaks: each CR LF becomes the '\n' Qt
/// expects; lone CR and LF are passed on as they are.
QString MemoTextFromParseText(std::string_view text);

}  // namespace clausemill
