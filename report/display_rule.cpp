#include "report/display_rule.h"

#include <cstdint>
#include <cstring>

#include "parsing/utf8.h"
#include "report/printable_ascii.h"

namespace clausemill {

namespace {

constexpr char32_t Replacement = 0xFFFD;

constexpr bool isNoncharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Invisible characters that join, separate, reorder or mark text, and the C1 controls: none
// has a picture of its own.
constexpr bool hasNoPicture(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x034F || c == 0x061C ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFC) ||
           isNoncharacter(c);
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return {lead, 1, true};
    const std::size_t length = Utf8SequenceLength(bytes, text.size() - at);
    if (length == 0) {
        // A surrogate's three-byte form is how a lone surrogate of a Python str arrives: one
        // character of the text, so one replacement, not three.
        const bool surrogate = lead == 0xED && text.size() - at >= 3 && bytes[1] >= 0xA0 &&
                               bytes[1] <= 0xBF && (bytes[2] & 0xC0) == 0x80;
        return {Replacement, static_cast<std::uint8_t>(surrogate ? 3 : 1), false};
    }
    char32_t value = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (bytes[k] & 0x3Fu);
    return {value, static_cast<std::uint8_t>(length), true};
}

char32_t DisplayedCodePoint(char32_t c, TabShown tab) {
    if (c < 0x20) return c == '\t' && tab == TabShown::AsItself ? c : 0x2400 + c;
    if (c < 0x7F) return c;
    if (c == 0x7F) return 0x2421;
    if (c == 0x2028 || c == 0x2029) return 0x2424;
    return hasNoPicture(c) ? Replacement : c;
}


void AppendDisplayed(std::string& out, std::string_view text, TabShown tab) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Printable ASCII, nearly all of a text, is copied in stretches.
        std::size_t plain = at;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        while (plain < text.size() && IsPrintableAsciiByte(bytes[plain])) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        const Utf8Char c = DecodeUtf8(text, at);
        const char32_t shown = DisplayedCodePoint(c.codePoint, tab);
        if (shown == c.codePoint && c.valid) {
            out.append(text, at, c.length);
        } else {
            AppendUtf8(out, shown);
        }
        at += c.length;
    }
}

// Sixteen bytes at a time.
bool IsPrintableAscii(std::string_view text) {
    std::size_t at = 0;
    for (; at + 16 <= text.size(); at += 16) {
        if (Bytes16(text.data() + at).NotPrintable() != 0) return false;
    }
    for (; at < text.size(); ++at) {
        if (!IsPrintableAsciiByte(static_cast<unsigned char>(text[at]))) return false;
    }
    return true;
}

std::string DisplayText(std::string_view text, TabShown tab) {
    std::string shown;
    shown.reserve(text.size());
    AppendDisplayed(shown, text, tab);
    return shown;
}

}  // namespace clausemill
