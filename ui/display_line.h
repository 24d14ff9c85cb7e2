#pragma once
// What the report view shows for one line of the report model: the line's UTF-8 bytes decoded
// into the QString a text layout gets, every character shown as the display rule shows it
// (report/display_rule.h), and a map back to byte offsets for hit testing and selection. The
// model's text itself is never changed.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/display_rule.h"

namespace clausemill {

struct DisplayLine {
    QString text;
    /// byteOf[i] is the byte offset in the line where the character of text[i] starts; both
    /// halves of a surrogate pair map to the same offset. byteOf[text.size()] is the line's
    /// length, so every entry is a character boundary of the line.
    std::vector<std::int32_t> byteOf;

    /// The QString index of the character that starts at byte (the next one when byte lies
    /// inside a character).
    qsizetype indexOfByte(std::int64_t byte) const;
};

/// Decodes line (without its CR LF) for display. Invalid UTF-8 shows one U+FFFD per bad byte.
DisplayLine MakeDisplayLine(std::string_view line);

/// Report text with each CR LF written as '\n': what the clipboard and screen readers get.
std::string WithNewlines(std::string_view text);

}  // namespace clausemill
