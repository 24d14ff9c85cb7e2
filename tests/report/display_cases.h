#pragma once
// The display rule's cases: a character of the text (UTF-8, or bytes that are not) and the
// symbols shown for it. Every surface that shows text runs this same table.

#include <string_view>

namespace clausemill::testing_support {

struct DisplayCase {
    const char* name;
    std::string_view text;
    std::string_view shown;  // UTF-8, TAB shown as its symbol
};

inline constexpr DisplayCase kDisplayCases[] = {
    {"printable_ascii", "Ab 1.", "Ab 1."},
    {"nul_and_c0", "\x01\x1b\x1f", "\u2401\u241b\u241f"},
    {"tab", "\t", "\u2409"},
    {"lone_lf_and_cr", "\n\r", "\u240a\u240d"},
    {"delete", "\x7f", "\u2421"},
    {"c1_controls", "\u0080\u0085\u009b\u009f", "\ufffd\ufffd\ufffd\ufffd"},
    {"accented_and_typographic", "\u00e9\u2019\u2014\u20ac", "\u00e9\u2019\u2014\u20ac"},
    {"line_and_paragraph_separator", "\u2028\u2029", "\u2424\u2424"},
    {"bidi_embeddings_and_overrides", "\u202a\u202b\u202c\u202d\u202e",
     "\ufffd\ufffd\ufffd\ufffd\ufffd"},
    {"bidi_isolates", "\u2066\u2067\u2068\u2069", "\ufffd\ufffd\ufffd\ufffd"},
    {"bidi_marks", "\u200e\u200f\u061c", "\ufffd\ufffd\ufffd"},
    {"zero_width_space_and_joiners", "\u200b\u200c\u200d", "\ufffd\ufffd\ufffd"},
    {"byte_order_mark", "\ufeff", "\ufffd"},
    {"combining_grapheme_joiner", "\u034f", "\ufffd"},
    {"interlinear_annotation", "\ufff9\ufffb", "\ufffd\ufffd"},
    {"noncharacters", "\ufdd0\ufdef\ufffe\uffff\U0001FFFF\U0010FFFE",
     "\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd"},
    {"next_to_noncharacters", "\ufdcf\ufdf0\ufffd", "\ufdcf\ufdf0\ufffd"},
    {"supplementary", "\U0001F600", "\U0001F600"},
    {"invalid_bytes_one_each", "\xff\xc3(", "\ufffd\ufffd("},
    {"truncated_sequence", "\xe2\x80", "\ufffd\ufffd"},
    // A surrogate's three bytes (a lone surrogate of a Python str) are one character.
    {"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", "\ufffd\ufffd\ufffd"},
    {"escape_sequence", "\x1b]0;PWNED\x07\x1b[2J", "\u241b]0;PWNED\u2407\u241b[2J"},
};

}  // namespace clausemill::testing_support
