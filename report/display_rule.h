#pragma once
// How a character of the text is shown wherever Clausemill shows text to a person: the window's
// report, the terminal report, the sentence, HTML and RTF renderings, and every message that
// quotes input (a file name, an option). A character that would break a line, reorder text,
// hide it, or drive a terminal is shown as a visible symbol instead; every other character is
// shown as itself. The text itself is never changed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parsing/utf8.h"  // AppendUtf8, WriteUtf8

namespace clausemill {

/// The UTF-8 character at text[at]: its code point and its length in bytes. A byte that does
/// not start a well-formed sequence is one character of its own, U+FFFD with valid false, so
/// decoding resumes at the next byte; so is the three-byte form of a surrogate (a lone
/// surrogate of a Python str), taking its three bytes.
struct Utf8Char {
    char32_t codePoint = 0;
    std::uint8_t length = 1;
    bool valid = true;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

/// Whether TAB stays a TAB (a terminal or a line of text lays it out harmlessly) or is shown
/// as its symbol (a painted line, where it would jump to a tab stop).
enum class TabShown { AsSymbol, AsItself };

/// The character shown for code point c:
///   C0 controls U+0000-U+001F -> U+2400-U+241F, their control pictures (TAB -> U+2409
///                                 unless kept)
///   DEL U+007F                 -> U+2421
///   U+2028, U+2029             -> U+2424, the symbol for newline
///   C1 controls U+0080-U+009F, U+034F, U+061C, U+200B-U+200F, U+202A-U+202E,
///   U+2066-U+206F, U+FEFF, U+FFF9-U+FFFC, noncharacters (U+FDD0-U+FDEF and the last two
///   code points of every plane)  -> U+FFFD
///   anything else              -> c
/// Invalid UTF-8 is shown as U+FFFD, one for each byte, one for an encoded surrogate (see
/// DecodeUtf8).
char32_t DisplayedCodePoint(char32_t c, TabShown tab = TabShown::AsSymbol);

/// Appends text to out with every character as DisplayedCodePoint shows it.
void AppendDisplayed(std::string& out, std::string_view text, TabShown tab = TabShown::AsSymbol);

/// Whether every byte of text is printable ASCII (0x20 to 0x7E): text the display rule shows
/// as it stands, each byte one character.
bool IsPrintableAscii(std::string_view text);

/// text with every character as DisplayedCodePoint shows it: what a message quoting input
/// writes, so a file name can neither send escape sequences nor fake a second line.
std::string DisplayText(std::string_view text, TabShown tab = TabShown::AsSymbol);

}  // namespace clausemill
