/*
 * Checks the display rule in three ways: the shared case table and the tab option through
 * DisplayText, single code points through DisplayedCodePoint, and byte decoding through
 * DecodeUtf8. The table fixes what a reader sees, the sweep ties each change to a listed range,
 * and the decoder rows fix how many bytes one replacement stands for. The tests share no state.
 */
#include "report/display_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "display_cases.h"

namespace clausemill {
namespace {

using testing_support::kDisplayCases;

TEST(DisplayRule, ShowsEveryCaseByItsSymbols) {
    for (const auto& row : kDisplayCases) {
        // The row's name goes into the message because many of these texts hold control characters
        // that do not print readably.
        EXPECT_EQ(DisplayText(row.text), row.shown) << row.name;
    }
}

TEST(DisplayRule, KeepsTabWhereAskedAndNothingElse) {
    EXPECT_EQ(DisplayText("a\tb", TabShown::AsItself), "a\tb");
    EXPECT_EQ(DisplayText("\x01\t\u202e", TabShown::AsItself), "\u2401\t\ufffd");
}

// Every code point: shown as itself exactly when it is none of the listed kinds, and never as
// a character the rule would itself replace.
TEST(DisplayRule, EveryCodePointIsItselfOrAStableSymbol) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no characters of their own, and well-formed UTF-8 cannot hold them.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t shown = DisplayedCodePoint(c);
        ASSERT_EQ(DisplayedCodePoint(shown), shown) << std::hex << std::uint32_t{c};
        // The last condition catches the two final code points of every plane: 0x1FFFF & 0xFFFE is
        // 0xFFFE.
        const bool listed = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x034F ||
                            c == 0x061C || (c >= 0x200B && c <= 0x200F) || c == 0x2028 ||
                            c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
                            (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
                            (c >= 0xFFF9 && c <= 0xFFFC) || (c >= 0xFDD0 && c <= 0xFDEF) ||
                            (c & 0xFFFE) == 0xFFFE;
        ASSERT_EQ(shown != c, listed) << std::hex << std::uint32_t{c};
    }
}

TEST(DisplayRule, DecodesWellFormedUtf8AndStepsOverBadBytes) {
    struct Row {
        std::string_view text;
        char32_t codePoint;
        // How far a reader must step: 1 past a stray byte, so that a good byte after it, such as
        // the space in the last row, is not swallowed.
        int length;
        bool valid;
    };
    const Row rows[] = {
        {"a", 'a', 1, true},
        {"\u00e9", 0xE9, 2, true},
        {"\u20ac", 0x20AC, 3, true},
        {"\U0010FFFF", 0x10FFFF, 4, true},
        {"\x80", 0xFFFD, 1, false},
        {"\xf4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
        {"\xe2\x82", 0xFFFD, 1, false},
        // was a fault: a lone surrogate of a Python str showed as three replacements
        {"\xed\xa0\x80", 0xFFFD, 3, false},
        {"\xed\xbf\xbf", 0xFFFD, 3, false},
        {"\xed\xa0", 0xFFFD, 1, false},
        {"\xed\xa0 ", 0xFFFD, 1, false},
    };
    for (const Row& row : rows) {
        const Utf8Char c = DecodeUtf8(row.text, 0);
        EXPECT_EQ(c.codePoint, row.codePoint) << row.text;
        EXPECT_EQ(c.length, row.length) << row.text;
        EXPECT_EQ(c.valid, row.valid) << row.text;
    }
}

}  // namespace
}  // namespace clausemill
