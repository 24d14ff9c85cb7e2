#include "ui/display_line.h"

#include <algorithm>

namespace clausemill {

namespace {

/// Stand-in for invisible controls and format characters that have no control picture.
constexpr char32_t Placeholder = 0xFFFD;

struct Decoded {
    char32_t codePoint;
    int length;  // bytes taken; 1 for an invalid byte
};

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

/// Decodes the UTF-8 sequence at line[at]. An invalid lead byte, a truncated or overlong
/// sequence, a surrogate or a value above U+10FFFF yields U+FFFD for the one byte at line[at],
/// so decoding resumes at the next byte.
Decoded decodeAt(std::string_view line, std::size_t at) {
    const auto lead = static_cast<unsigned char>(line[at]);
    if (lead < 0x80) return {lead, 1};
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (at + static_cast<std::size_t>(length) > line.size()) return {0xFFFD, 1};
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(line[at + static_cast<std::size_t>(k)]);
        if (!isContinuation(b)) return {0xFFFD, 1};
        value = (value << 6) | (b & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < minimum || value > 0x10FFFF || surrogate) return {0xFFFD, 1};
    return {value, length};
}

}  // namespace

// What a report line may not do on screen: break (C0 controls with CR, LF and tab, U+0085,
// U+2028, U+2029), reorder (bidi marks, embeddings, overrides and isolates), or hide text
// (U+FEFF, the interlinear annotation marks, the deprecated shaping controls). So:
//   U+0000-U+001F -> U+2400-U+241F (control pictures, e.g. tab -> U+2409)
//   U+007F        -> U+2421 (symbol for delete)
//   U+2028, U+2029 -> U+2424 (symbol for newline)
//   C1 controls U+0080-U+009F, U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+206F,
//   U+FEFF, U+FFF9-U+FFFC -> U+FFFD
// The layout also gets a fixed left-to-right direction (see ReportLayout).
char32_t DisplayedCodePoint(char32_t c) {
    if (c < 0x20) return 0x2400 + c;
    if (c == 0x7F) return 0x2421;
    if (c == 0x2028 || c == 0x2029) return 0x2424;
    const bool hidden = (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
                        (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x206F) ||
                        c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFC);
    return hidden ? Placeholder : c;
}

DisplayLine MakeDisplayLine(std::string_view line) {
    DisplayLine shown;
    shown.text.reserve(static_cast<qsizetype>(line.size()));
    shown.byteOf.reserve(line.size() + 1);
    for (std::size_t at = 0; at < line.size();) {
        const Decoded d = decodeAt(line, at);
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
        at += static_cast<std::size_t>(d.length);
    }
    shown.byteOf.push_back(static_cast<std::int32_t>(line.size()));
    return shown;
}

qsizetype DisplayLine::indexOfByte(std::int64_t byte) const {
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
