// The join of the parallel report where it carries numbers over: pieces that really are cut
// (every paragraph shorter than a piece, so each cut lands within the next paragraph or two,
// and no piece grows past the size at which the text would go to one run), and paragraphs
// that go on across a cut because the blank line before it follows no sentence end.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "report/parse_run.h"
#include "testing/report_helpers.h"
#include "testing/stream_report_pane.h"

namespace clausemill {
namespace {

std::string oneRun(std::string_view text, const AbbreviationList& list) {
    std::string output;
    StreamReportPane pane([&output](std::string_view piece) { output += piece; }, false);
    RunParse(text, list, pane);
    pane.Finish();
    return output;
}

std::string inPieces(std::string_view text, const AbbreviationList& list, std::size_t bytes) {
    std::string output;
    WriteParallelReport(text, list, false, [&output](std::string_view piece) { output += piece; },
                        {.pieceBytes = bytes, .threads = 3});
    return output;
}

// Short paragraphs, each ended by a blank line that may or may not follow a sentence end, and
// sentences that may end inside them.
std::string shortParagraphs(std::mt19937& random, int count) {
    const std::string_view sentences[] = {"One two", "Three.", "Four five!", "Six? Seven",
                                          "e.g. eight", "Nine etc.", "Ten U.S."};
    std::string text;
    for (int k = 0; k < count; ++k) {
        const auto length = 1 + random() % 3;
        for (unsigned s = 0; s < length; ++s) {
            text += sentences[random() % std::size(sentences)];
            text += s + 1 < length ? " " : "";
        }
        text += "\r\n\r\n";
    }
    return text;
}

TEST(ParallelReportJoin, CarriesNumbersOverCutsInsideAParagraphAndBetweenThem) {
    const AbbreviationList list = BuiltInAbbreviations();
    struct Row {
        const char* name;
        std::string text;
    };
    std::mt19937 random(1414u);
    std::string headings;
    for (int k = 0; k < 200; ++k) {
        headings += "Part " + std::to_string(k) + "\r\n\r\nIt goes on. And on\r\n\r\n";
    }
    const Row rows[] = {
        {"paragraphs_without_a_final_period", headings},
        {"random_short_paragraphs", shortParagraphs(random, 400)},
        {"random_short_paragraphs_again", shortParagraphs(random, 400)},
    };
    for (const Row& row : rows) {
        const std::string expected = oneRun(row.text, list);
        ASSERT_NE(expected.find("Sentence number 3\n"), std::string::npos) << row.name;
        // Pieces of 64 bytes: more than any paragraph here, so the text is cut into many.
        EXPECT_TRUE(inPieces(row.text, list, 64) == expected) << row.name;
    }
}

}  // namespace
}  // namespace clausemill
