/*
 * Decodes a line one character at a time into UTF-16, recording a source byte offset for each
 * unit, so that positions in the shown text and in the model's bytes can be converted both ways.
 */
#include "ui/display_line.h"

#include <algorithm>

namespace clausemill {

DisplayLine MakeDisplayLine(std::string_view line) {
    DisplayLine shown;
    shown.text.reserve(static_cast<qsizetype>(line.size()));
    shown.byteOf.reserve(line.size() + 1);
    for (std::size_t at = 0; at < line.size();) {
        const Utf8Char d = DecodeUtf8(line, at);
        const char32_t c = DisplayedCodePoint(d.codePoint);
        const auto start = static_cast<std::int32_t>(at);
        if (c > 0xFFFF) {
            shown.text.append(QChar(QChar::highSurrogate(c)));
            shown.text.append(QChar(QChar::lowSurrogate(c)));
            shown.byteOf.push_back(start);
            shown.byteOf.push_back(start);
        } else {
            shown.text.append(QChar(static_cast<char16_t>(c)));
            shown.byteOf.push_back(start);
        }
        // Advances by the decoded length, not that of the character shown, so offsets stay true to
        // the original bytes when the display rule substitutes another.
        at += static_cast<std::size_t>(d.length);
    }
    shown.byteOf.push_back(static_cast<std::int32_t>(line.size()));
    return shown;
}

qsizetype DisplayLine::indexOfByte(std::int64_t byte) const {
    // byteOf never decreases, as the search needs. For "éa" it is {0, 2, 3}: byte 1 gives index 1,
    // the "a".
    const auto it = std::lower_bound(byteOf.begin(), byteOf.end(), byte);
    if (it == byteOf.end()) return text.size();
    return static_cast<qsizetype>(it - byteOf.begin());
}

std::string WithNewlines(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain.push_back(text[i]);
    }
    return plain;
}

}  // namespace clausemill
