#pragma once

#include <cstddef>
#include <string>

namespace clausemill {

/// What starts at text (available bytes readable from it, at least 1; text[0] >= 0x80): the
/// length of the well-formed UTF-8 sequence of two to four bytes there (no overlong forms, no
/// encoded surrogates, nothing above U+10FFFF); 0 when none starts there; Utf8NeedsMore when
/// the available bytes begin such a sequence but stop before its end.
inline constexpr int Utf8NeedsMore = -1;
constexpr int Utf8SequenceStart(const unsigned char* text, std::size_t available) {
    const unsigned char lead = text[0];
    int length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (available >= 2 && (text[1] < low || text[1] > high)) return 0;
    for (std::size_t k = 2; k < static_cast<std::size_t>(length) && k < available; ++k) {
        if ((text[k] & 0xC0) != 0x80) return 0;
    }
    return available < static_cast<std::size_t>(length) ? Utf8NeedsMore : length;
}

/// Length of the well-formed UTF-8 sequence of two to four bytes that starts at text, or 0
/// when there is none within the available bytes (at least 1).
constexpr std::size_t Utf8SequenceLength(const unsigned char* text, std::size_t available) {
    const int length = Utf8SequenceStart(text, available);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

/// Writes c in UTF-8 at out and returns the position after it; c must be a scalar value and
/// out have room for four bytes.
constexpr char* WriteUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

/// Appends c to out in UTF-8; c must be a scalar value.
inline void AppendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(WriteUtf8(bytes, c) - bytes));
}

}  // namespace clausemill
