/*
 * Checks CompareWithGold, which scores the sentence and paragraph ends a parse finds against a
 * gold text that has one sentence a line and blank lines between paragraphs. Both texts must hold
 * the same characters once white space is left out; otherwise a GoldMismatch names the first
 * differing place in each. Tables fix scores, disagreements and places by hand, and some of that
 * work is repeated in small pieces, which must not change the result. The remaining tests cover
 * cutting the gold into chunks, offsets into the input and the written report.
 */
#include "report/gold_comparison.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"

namespace clausemill {
namespace {

using Kind = EndDisagreement::Kind;

std::string fixture(std::string_view name) {
    return ReadInputTextFile(std::string(CLAUSEMILL_TUNING_DATA) + "/" + std::string(name));
}

// The part of an EndDisagreement the tables check. Its byteOffset is left out here and checked in
// OffsetsCountTheInputsCharacters.
struct Seen {
    Kind kind;
    // Counts characters, not bytes: in unicode_white_space the extra end is at 9, though the
    // no-break space before it takes two bytes.
    std::int64_t offset;
    std::string context;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& seen) {
    return os << (seen.kind == Kind::Missed ? "missed " : "extra ") << seen.offset << " "
              << seen.context;
}

// Keeps the comparison's order, so an expected list has to follow it too.
std::vector<Seen> seen(const GoldComparison& comparison) {
    std::vector<Seen> all;
    for (const EndDisagreement& d : comparison.disagreements) all.push_back({d.kind, d.offset, d.context});
    return all;
}

// Hand-checked cases: the text as a parse reads it (CR LF), the gold as a file holds it.
struct CompareCase {
    const char* name;
    std::string_view text;
    std::string_view gold;
    // Gold ends, found ends and agreed ends, in that order. "See Fig. 3 now. Done." has two gold
    // ends, but the parse also stops after "Fig.", which gives {2, 3, 2}. The end of the text
    // counts on both sides even without a period, as no_sentence_end shows with {1, 1, 1}.
    EndScore sentences;
    // True where the gold has a blank line between two sentences; blank lines at its very start or
    // end do not bring paragraphs into the comparison.
    bool paragraphs;
    // Read only when paragraphs is true, so the other rows leave it empty.
    EndScore paragraphScore;
    // In each context U+2038 marks the end in question, and a run of line breaks shows as one
    // space.
    std::vector<Seen> disagreements;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// Two rows traced: in missed_after_listed_abbreviation the listed "U.S." hides a sentence end, and
// the 17 characters up to its last period give the offset. In heading_without_period the parse
// runs "Title" into the body, so it finds two of three sentence ends and, for the same reason, one
// of two paragraph ends.
const CompareCase kCompareCases[] = {
    {"perfect", "One. Two!\r\n\r\nThree?", "One.\nTwo!\n\nThree?\n", {3, 3, 3}, true, {2, 2, 2}, {}},
    {"empty", "", "", {0, 0, 0}, false, {}, {}},
    {"only_white_space", " \r\n ", "\n\n", {0, 0, 0}, false, {}, {}},
    {"no_sentence_end", "just some words", "just some words\n", {1, 1, 1}, false, {}, {}},
    {"line_breaks_inside_sentences", "A long\r\nline. Next\r\none.", "A long line.\r\nNext one.", {2, 2, 2}, false, {}, {}},
    {"extra_after_unlisted_abbreviation", "See Fig. 3 now. Done.", "See Fig. 3 now.\nDone.\n",
     {2, 3, 2}, false, {}, {{Kind::Extra, 8, "See Fig.\u2038 3 now. Done."}}},
    {"missed_after_listed_abbreviation", "It is in the U.S. Then we go.",
     "It is in the U.S.\nThen we go.\n", {2, 1, 1}, false, {},
     {{Kind::Missed, 17, "It is in the U.S.\u2038 Then we go."}}},
    // The parse's run ". (" ends one sentence and opens the next: a gold end inside it agrees.
    {"run_opens_the_next_sentence", "It ended. (See below.) Next.",
     "It ended.\n(See below.)\nNext.\n", {3, 3, 3}, false, {}, {}},
    // Two gold ends inside one run: one agrees, the other is missed.
    {"two_gold_ends_in_one_run", "Yes.) No.", "Yes.\n)\nNo.\n", {3, 2, 2}, false, {},
     {{Kind::Missed, 5, "Yes.)\u2038 No."}}},
    {"heading_without_period", "Title\r\n\r\nBody text. More.", "Title\n\nBody text.\nMore.\n",
     {3, 2, 2}, true, {2, 1, 1}, {{Kind::Missed, 5, "Title\u2038 Body text. More."}}},
    // Other white space, in either text, is white space.
    {"unicode_white_space", "One.\u00a0Two.\u2003Three.", "One.\nTwo. Three.", {2, 3, 2}, false, {},
     {{Kind::Extra, 9, "One.\u00a0Two.\u2038\u2003Three."}}},
    {"blank_lines_only_at_the_ends", "One. Two.", "\n\nOne.\nTwo.\n\n\n", {2, 2, 2}, false, {}, {}},
};

class GoldCases : public ::testing::TestWithParam<CompareCase> {};

TEST_P(GoldCases, ScoreAsCheckedByHand) {
    const CompareCase& c = GetParam();
    const GoldComparison comparison = CompareWithGold(c.text, c.gold, BuiltInAbbreviations());
    EXPECT_EQ(comparison.sentences, c.sentences);
    EXPECT_EQ(comparison.comparesParagraphs, c.paragraphs);
    if (c.paragraphs) {
        EXPECT_EQ(comparison.paragraphs, c.paragraphScore);
    }
    EXPECT_EQ(seen(comparison), c.disagreements);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GoldComparison, GoldCases, ::testing::ValuesIn(kCompareCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A ratio over nothing counts as 1.0: a parse that found no ends made no wrong ones, so its
// precision is perfect while its recall is 0. The extra parentheses keep the macro from splitting
// its arguments at the commas inside the braces.
TEST(GoldComparison, RatiosOfNothingAndOfNone) {
    EXPECT_EQ((EndScore{0, 0, 0}.Precision()), 1.0);
    EXPECT_EQ((EndScore{0, 0, 0}.F1()), 1.0);
    EXPECT_EQ((EndScore{2, 0, 0}.Precision()), 1.0);
    EXPECT_EQ((EndScore{2, 0, 0}.Recall()), 0.0);
    EXPECT_EQ((EndScore{2, 0, 0}.F1()), 0.0);
    // Precision is 2/4 and recall 2/3, so F1 is 4/7, about 0.5714; the tolerance allows for
    // rounding.
    EXPECT_NEAR((EndScore{3, 4, 2}.F1()), 2 * (0.5 * 2.0 / 3) / (0.5 + 2.0 / 3), 1e-12);
}

struct MismatchCase {
    const char* name;
    std::string_view text;
    std::string_view gold;
    // A place is given as byte offset from 0, line and column from 1, whether the text ended
    // there, and the context.
    GoldMismatch::Place textPlace;
    GoldMismatch::Place goldPlace;
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

// In other_character the text differs at byte 16, since its CR LF takes two bytes, and the gold at
// byte 15. In multibyte_characters the two letters share their first byte and differ in the
// second, at byte 4, yet the place is byte 3, where the whole character starts.
const MismatchCase kMismatchCases[] = {
    {"other_character", "One.\r\nTwo. Three.", "One.\nTwo.\nThree!\n",
     {16, 2, 11, false, "One. Two. Three\u2038."}, {15, 3, 6, false, "One. Two. Three\u2038! "}},
    {"gold_ends_early", "One. Two.", "One.\n", {5, 1, 6, false, "One. \u2038Two."},
     {5, 2, 1, true, "One. \u2038"}},
    {"text_ends_early", "One.", "One.\nTwo.", {4, 1, 5, true, "One.\u2038"},
     {5, 2, 1, false, "One. \u2038Two."}},
    {"multibyte_characters", "caf\u00e9 ok.", "caf\u00e8 ok.", {3, 1, 4, false, "caf\u2038\u00e9 ok."},
     {3, 1, 4, false, "caf\u2038\u00e8 ok."}},
};

class GoldMismatches : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(GoldMismatches, NameTheFirstPlaceTheyDiffer) {
    const MismatchCase& c = GetParam();
    try {
        CompareWithGold(c.text, c.gold, BuiltInAbbreviations());
        // Reached only when nothing was thrown; without it a comparison that accepts the texts
        // would pass the test.
        ADD_FAILURE() << "accepted";
    } catch (const GoldMismatch& mismatch) {
        for (const auto& [got, want] : {std::pair{mismatch.text(), c.textPlace},
                                        std::pair{mismatch.gold(), c.goldPlace}}) {
            EXPECT_EQ(got.byteOffset, want.byteOffset);
            EXPECT_EQ(got.line, want.line);
            EXPECT_EQ(got.column, want.column);
            EXPECT_EQ(got.atEnd, want.atEnd);
            EXPECT_EQ(got.context, want.context);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GoldComparison, GoldMismatches, ::testing::ValuesIn(kMismatchCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The gold's characters are compared a slice at a time, chunk by chunk against the text's
// pieces side by side: cut anywhere, the first place they differ is the same, and a white
// space of several bytes where a slice ends is still white space.
TEST(GoldComparison, MismatchesInPiecesAndSlicesNameTheSamePlaces) {
    for (const MismatchCase& c : kMismatchCases) {
        for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(pieceBytes));
            try {
                CompareWithGold(c.text, c.gold, BuiltInAbbreviations(), {4, {}, pieceBytes});
                ADD_FAILURE() << "accepted";
            } catch (const GoldMismatch& mismatch) {
                // Line, column and context are left to the table test above; here the point is
                // that the cut does not move the offsets.
                EXPECT_EQ(mismatch.text().byteOffset, c.textPlace.byteOffset);
                EXPECT_EQ(mismatch.gold().byteOffset, c.goldPlace.byteOffset);
            }
        }
    }
    // U+3000 and U+00A0 over the end of the first 64 KiB slice of the gold.
    for (const std::string_view space : {"\u3000", "\u00a0"}) {
        // One byte short of 64 KiB, so the first byte of the space ends the slice and its other
        // bytes open the next one.
        const std::string words(65535, 'x');
        // The additional ASCII space is in the text alone, so the same characters sit at different
        // byte offsets in the two texts.
        const std::string text = words + " " + std::string(space) + "y.";
        const std::string gold = words + std::string(space) + "y.\n";
        EXPECT_EQ(CompareWithGold(text, gold, BuiltInAbbreviations()).sentences.agreed, 1);
        // The "z" differs from the text's "y" right after the split space: at byte 65538 for
        // U+3000, which takes three bytes, and at 65537 for U+00A0, which takes two.
        const std::string other = words + std::string(space) + "z.\n";
        try {
            CompareWithGold(text, other, BuiltInAbbreviations(), {4, {}, 1000});
            ADD_FAILURE() << "accepted";
        } catch (const GoldMismatch& mismatch) {
            EXPECT_EQ(mismatch.gold().byteOffset, static_cast<std::int64_t>(words.size() + space.size()));
        }
    }
}

TEST(GoldComparison, MismatchNamesBothSides) {
    try {
        CompareWithGold("One. Two.", "One.\nTwo!\n", BuiltInAbbreviations());
        ADD_FAILURE() << "accepted";
    } catch (const GoldMismatch& mismatch) {
        EXPECT_EQ(mismatch.Describe("note.txt", "note.gold"),
                  "note.gold and note.txt are not the same text once white space is left out: "
                  "they first differ at line 2, column 4 of note.gold (\"One. Two\u2038! \") and line "
                  "1, column 9 of note.txt (\"One. Two\u2038.\")");
    }
}

// Offsets count the input's characters: a lone LF the parse reads as CR LF counts one.
TEST(GoldComparison, OffsetsCountTheInputsCharacters) {
    const std::string input = "\u00c9t\u00e9 see Fig. 3.\nDone.";
    // Taken from the input before its breaks are normalized, because afterwards a widened LF looks
    // like any other CR LF.
    const std::vector<std::int64_t> widened = WidenedLineBreaks(input);
    const std::string text = NormalizeLineBreaks(input);
    const GoldComparison comparison =
        CompareWithGold(text, "\u00c9t\u00e9 see Fig. 3.\nDone.\n", BuiltInAbbreviations(),
                        {.widenedBreaks = widened});
    ASSERT_EQ(comparison.disagreements.size(), 1u);
    EXPECT_EQ(comparison.disagreements[0].offset, 12);  // after "Été see Fig."
    // Two more than the character offset, as each of the two accented letters before it takes two
    // bytes.
    EXPECT_EQ(comparison.disagreements[0].byteOffset, 14);
}

TEST(GoldComparison, FixtureWithTheSuggestedEntries) {
    AbbreviationList list = BuiltInAbbreviations();
    for (const char* entry : {"e.g", "Fig.", "Aug.", "Prof.", "approx."}) list.Append(entry);
    // The new entries were appended at the end, so the list is sorted again before a parse uses
    // it.
    list.Sort();
    const std::string text = fixture("drying_rig.txt");
    const std::string gold = ReadTextFile(std::string(CLAUSEMILL_TUNING_DATA) + "/drying_rig.gold");
    const GoldComparison before = CompareWithGold(text, gold, BuiltInAbbreviations());
    const GoldComparison after = CompareWithGold(text, gold, list);
    // Of 45 ends found 28 agree, so 17 are extra and one gold end is missed. With the added
    // entries the extras go and the missed one stays.
    EXPECT_EQ(before.sentences, (EndScore{29, 45, 28}));
    // Only the heading, which has no period, still runs into the first sentence.
    EXPECT_EQ(after.sentences, (EndScore{29, 28, 28}));
    ASSERT_EQ(after.disagreements.size(), 1u);
    EXPECT_EQ(after.disagreements[0].kind, Kind::Missed);
    EXPECT_EQ(after.disagreements[0].offset, 29);

    // Pieces on threads give what one walk gives.
    std::string longText;
    std::string longGold;
    // The copies are joined by line breaks alone, CR LF in the text and LF in the gold, so both
    // still hold the same characters.
    for (int k = 0; k < 30; ++k) {
        longText += text + "\r\n";
        longGold += gold + "\n";
    }
    const GoldComparison whole = CompareWithGold(longText, longGold, BuiltInAbbreviations());
    // Pieces of one byte put a cut wherever one can be; 999 makes cuts that do not line up with
    // the repeated fixture.
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{999}}) {
        const GoldComparison pieces =
            CompareWithGold(longText, longGold, BuiltInAbbreviations(), {4, {}, pieceBytes});
        EXPECT_EQ(pieces.sentences, whole.sentences);
        EXPECT_EQ(pieces.paragraphs, whole.paragraphs);
        EXPECT_EQ(pieces.disagreements, whole.disagreements);
    }
}

// The gold cut as it is read, a few bytes at a time, is cut as a whole: at an ASCII byte no CR
// precedes, each chunk at least its size where the gold allows.
TEST(GoldComparison, GoldCutAsItIsReadIsCutAsAWhole) {
    // A fixed seed gives the same 200 rounds on every run, so a failure can be repeated.
    std::mt19937 random(3);
    // Mixes places where a cut is fine with those where it is not: inside a CR LF and inside
    // characters of two and three bytes.
    const std::string_view parts[] = {"a", " ", "\r", "\n", "\r\n", "\xc3\xa9", "\xe2\x80\xa8"};
    for (int round = 0; round < 200; ++round) {
        std::string gold;
        for (int k = static_cast<int>(random() % 40); k > 0; --k) gold += parts[random() % 7];
        const std::size_t chunkBytes = 1 + random() % 9;
        const std::vector<TextStretch> whole = GoldCuts(chunkBytes).All(gold);
        GoldCuts cuts(chunkBytes);
        std::vector<TextStretch> asRead;
        // An empty gold still needs one pass, hence the second condition: Next must give a chunk
        // for it, or the loop would not end.
        for (std::size_t read = 0; read < gold.size() || asRead.empty();) {
            read = std::min(gold.size(), read + 1 + random() % 5);
            // Each call gets everything read so far, not just the new bytes, and is told whether
            // that is the whole gold. One read can complete several chunks, so Next is asked until
            // it has none.
            while (const auto chunk = cuts.Next(std::string_view(gold).substr(0, read),
                                                read == gold.size())) {
                asRead.push_back(*chunk);
            }
        }
        EXPECT_EQ(asRead, whole) << testing::PrintToString(gold);
        for (const TextStretch& chunk : whole) {
            // The first chunk has no byte before it, and at - 1 would wrap around.
            if (chunk.from == 0) continue;
            const auto at = static_cast<std::size_t>(chunk.from);
            // A byte of 0x80 or more could lie inside a character, which the cut would then split.
            EXPECT_LT(static_cast<unsigned char>(gold[at]), 0x80);
            EXPECT_NE(gold[at - 1], '\r');
        }
    }
}

// Precision is 2/3 and recall 2/2, so F1 is 4/5. The paragraph lines appear here with a gold that
// has a blank line between sentences. An empty line then parts the scores from the disagreements,
// each written as kind, offset and context with tabs between.
TEST(GoldComparison, WrittenAsKeyValueLines) {
    const GoldComparison comparison =
        CompareWithGold("See Fig. 3 now.\r\n\r\nDone.", "See Fig. 3 now.\n\nDone.\n",
                        BuiltInAbbreviations());
    std::string out;
    AppendComparisonText(out, comparison);
    EXPECT_EQ(out,
              "gold_sentence_ends: 2\nfound_sentence_ends: 3\nagreed: 2\nprecision: 0.6667\n"
              "recall: 1.0000\nf1: 0.8000\ngold_paragraph_ends: 2\nfound_paragraph_ends: 2\n"
              "paragraph_agreed: 2\nparagraph_precision: 1.0000\nparagraph_recall: 1.0000\n"
              "paragraph_f1: 1.0000\n\nextra\t8\tSee Fig.\u2038 3 now. Done.\n");
}

}  // namespace
}  // namespace clausemill
