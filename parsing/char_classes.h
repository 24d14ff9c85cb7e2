#pragma once
// The scanner's two character classes and its paragraph mark. They are shared by the word
// scanner and the abbreviation resolver, which repeats the scanner's delimiter loop.

#include <array>
#include <string_view>

namespace clausemill {

namespace detail {
constexpr std::array<bool, 256> makeWordChars() {
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
    table['_'] = true;
    return table;
}
constexpr std::array<bool, 256> makeSentenceEnders() {
    std::array<bool, 256> table{};
    table['.'] = true;
    table['!'] = true;
    table['?'] = true;
    return table;
}
}  // namespace detail

/// Word bytes: 0-9, A-Z, a-z and '_' (63 in all). Every other byte is a delimiter byte; bytes
/// of 128 and above are always delimiters, so a multi-byte UTF-8 character stays whole inside
/// one delimiter run.
inline constexpr std::array<bool, 256> WordChars = detail::makeWordChars();

/// Bytes that end a sentence wherever they stand in a delimiter run: '.', '!' and '?'.
inline constexpr std::array<bool, 256> SentenceEnders = detail::makeSentenceEnders();

/// A blank line: CR LF CR LF. Only this form ends a paragraph.
inline constexpr std::string_view ParagraphBreak = "\r\n\r\n";

constexpr bool isWordByte(char c) { return WordChars[static_cast<unsigned char>(c)]; }
constexpr bool isSentenceEnder(char c) { return SentenceEnders[static_cast<unsigned char>(c)]; }

}  // namespace clausemill
