/*
 * Checks the statistics that a ParseSummary gathers from scanned word records. Short texts with
 * known results are compared first, through a one-line description and the separate mean, median
 * and longest values. A long pseudo-random text is then cut into runs, each summed on its own and
 * merged in text order, and the result must match one summary of all the records.
 */
#include "report/rendering.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "report/sample_text.h"
#include "testing/scan_helpers.h"

namespace clausemill {
namespace {

// Lengths print as words x sentences: "2x2 4x1" means two sentences of two words and one of four.
std::string describe(const ParseSummary& s) {
    std::string said = std::to_string(s.Paragraphs()) + "p " + std::to_string(s.Sentences()) +
                       "s " + std::to_string(s.Words()) + "w " + std::to_string(s.Characters()) +
                       "c lengths";
    for (const auto& [length, count] : s.SentenceLengths()) {
        said += " " + std::to_string(length) + "x" + std::to_string(count);
    }
    return said;
}

TEST(ParseSummary, CountsWhatHasAWord) {
    struct Row {
        std::string_view text;
        std::string summary;
        double mean, median;
        std::int64_t longest;
    };
    // Characters stay 0 because Add receives records only. In the last row the lengths 1, 2, 3, 4
    // give the median (2 + 3) / 2 = 2.5.
    const Row rows[] = {
        {"", "0p 0s 0w 0c lengths", 0, 0, 0},
        {"Hello.", "1p 1s 1w 0c lengths 1x1", 1, 1, 1},  // the trailing heading has no word
        {"One two. Three.\r\n\r\nFour five six", "2p 3s 6w 0c lengths 1x1 2x1 3x1", 2, 2, 3},
        {"a b. c d. e f g h.", "1p 3s 8w 0c lengths 2x2 4x1", 8.0 / 3, 2, 4},
        {"a. b c d. e f. g h i j.", "1p 4s 10w 0c lengths 1x1 2x1 3x1 4x1", 2.5, 2.5, 4},
    };
    for (const Row& row : rows) {
        ParseSummary summary;
        summary.Add(RecordsOf(row.text, BuiltInAbbreviations()));
        EXPECT_EQ(describe(summary), row.summary) << row.text;
        EXPECT_DOUBLE_EQ(summary.MeanWordsPerSentence(), row.mean) << row.text;
        EXPECT_DOUBLE_EQ(summary.MedianWordsPerSentence(), row.median) << row.text;
        EXPECT_EQ(summary.LongestSentence(), row.longest) << row.text;
    }
}

// Summaries of consecutive runs of records, merged, are the summary of all of them: wherever
// the cuts fall, inside a sentence or a paragraph or between them, and with sentences longer
// than the lengths counted in place.
TEST(ParseSummary, MergedPartsAreTheWhole) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(9);
    std::string text;
    for (int k = 0; k < 300; ++k) {
        // Every fiftieth sentence may reach 400 words, the others at most 7.
        const int words = 1 + static_cast<int>(random() % (k % 50 == 0 ? 400 : 7));
        for (int w = 0; w < words; ++w) text += "w ";
        text += random() % 3 == 0 ? ".\r\n\r\n" : ". ";
    }
    text += "open sentence at the end";
    const std::vector<WordRecord> records = RecordsOf(text, BuiltInAbbreviations());
    ParseSummary whole;
    whole.Add(records);
    for (int round = 0; round < 200; ++round) {
        ParseSummary merged;
        std::size_t at = 0;
        while (at < records.size()) {
            // A draw of 0 merges an empty part, which must change nothing.
            const std::size_t take = std::min<std::size_t>(records.size() - at, random() % 40);
            ParseSummary part;
            part.Add(std::span(records).subspan(at, take));
            merged.Merge(part);
            at += take;
        }
        ASSERT_EQ(describe(merged), describe(whole)) << "round " << round;
    }
}

}  // namespace
}  // namespace clausemill
