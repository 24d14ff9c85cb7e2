#include "cli/parallel_report.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "parsing/text_stream.h"
#include "report/parse_run.h"
#include "report/report_text.h"
#include "report/sample_text.h"
#include "testing/report_helpers.h"
#include "testing/stream_report_pane.h"

namespace clausemill {
namespace {

AbbreviationList listOf(const std::vector<std::string_view>& entries) {
    AbbreviationList list;
    for (std::string_view entry : entries) list.Append(std::string(entry));
    list.Sort();
    return list;
}

std::string oneRun(std::string_view text, const AbbreviationList& list, bool color) {
    std::string output;
    StreamReportPane pane([&output](std::string_view piece) { output += piece; }, color);
    RunParse(text, list, pane);
    pane.Finish();
    return output;
}

std::string inPieces(std::string_view text, const AbbreviationList& list, bool color,
                     std::size_t pieceBytes) {
    std::string output;
    WriteParallelReport(text, list, color, [&output](std::string_view piece) { output += piece; },
                        {.pieceBytes = pieceBytes, .threads = 3});
    return output;
}

/// Paragraphs of random sentences from pieces that matter at a cut: blank lines with and
/// without a sentence end before them, abbreviations just before a blank line, runs of blank
/// lines, and enough paragraphs that the numbers grow by digits.
std::string randomText(std::mt19937& random, int paragraphs) {
    const std::vector<std::string_view> words = {"One", "two", "e.g.", "U.S.", "etc.", "Mr.",
                                                 "x_1", "42", "Dr", "caf\u00e9"};
    const std::vector<std::string_view> ends = {".", "!", "?", ",", "", ".\"", "...", " ."};
    const std::vector<std::string_view> breaks = {"\r\n\r\n", "\r\n\r\n\r\n", " \r\n\r\n",
                                                  "\r\n", "  ", "\r\n\r\n\t"};
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        const int sentences = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < sentences; ++s) {
            const int count = 1 + static_cast<int>(random() % 5);
            for (int w = 0; w < count; ++w) {
                text += words[random() % words.size()];
                text += w + 1 < count ? " " : "";
            }
            text += ends[random() % ends.size()];
            text += s + 1 < sentences ? " " : "";
        }
        text += breaks[random() % breaks.size()];
    }
    return text;
}

/// Random paragraphs whose delimiters hold what the display rule shows as symbols: controls,
/// DEL, C1 controls, bidi overrides, line separators, a byte-order mark, bytes that are not
/// UTF-8, tabs, and characters that stay as they are.
std::string hostileText(std::mt19937& random, int paragraphs) {
    const std::vector<std::string_view> delimiters = {
        " ", ". ", "\x01", "\x7f", "\t", "\xc2\x85", "\xe2\x80\xae", "\xe2\x80\xa8",
        "\xef\xbb\xbf", "\xff", "\xc3", "\xe2\x80", "\xc3\xa9", "\xe2\x80\x99", "\x1b[31m",
        ".\t", "\r", "\n", "\r\n", "? \x02", "\xef\xb7\x90"};
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        const int words = 1 + static_cast<int>(random() % 12);
        for (int w = 0; w < words; ++w) {
            text += "w";
            text += std::to_string(random() % 100);
            text += delimiters[random() % delimiters.size()];
        }
        text += ".\r\n\r\n";
    }
    return text;
}

struct PieceCase {
    const char* name;
    std::string text;
    std::size_t pieceBytes;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

std::vector<PieceCase> pieceCases() {
    std::mt19937 random(7);
    std::string sample;
    for (int k = 0; k < 30; ++k) sample += SampleText();
    return {
        {"sample_x30_small_pieces", sample, 300},
        {"sample_x30_one_piece_each_copy", sample, SampleText().size()},
        {"random_paragraphs", randomText(random, 3000), 64},
        {"random_paragraphs_tiny_pieces", randomText(random, 3000), 1},
        {"no_sentence_end_before_the_blank_line",
         "one two\r\n\r\nthree four.\r\n\r\nfive\r\n\r\nsix seven. eight\r\n\r\nnine", 1},
        {"abbreviation_before_the_blank_line", "See the U.S.\r\n\r\nNext one etc.\r\n\r\nLast e.g.\r\n\r\nEnd.", 1},
        {"blank_line_without_a_word_after", "One.\r\n\r\n  \r\n\r\n. Two.\r\n\r\n", 1},
        {"symbols_in_delimiters", hostileText(random, 2000), 1},
        {"symbols_in_delimiters_one_piece", hostileText(random, 200), 1 << 20},
    };
}

class ParallelReport : public ::testing::TestWithParam<PieceCase> {};

// Cut into pieces or not, the report is byte for byte the same, coloured or plain.
TEST_P(ParallelReport, IsTheReportOfOneRun) {
    const PieceCase& c = GetParam();
    const AbbreviationList list = BuiltInAbbreviations();
    for (bool color : {false, true}) {
        const std::string expected = oneRun(c.text, list, color);
        const std::string got = inPieces(c.text, list, color, c.pieceBytes);
        ASSERT_EQ(got.size(), expected.size()) << (color ? "coloured" : "plain");
        EXPECT_TRUE(got == expected) << (color ? "coloured" : "plain");
    }
}

INSTANTIATE_TEST_SUITE_P(StreamReportPane, ParallelReport, ::testing::ValuesIn(pieceCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// An abbreviation file may hold a heading's text; the word line it makes is no heading, and
// the join must not renumber it.
TEST(ParallelReportJoin, LeavesHeadingTextsInsideWordLinesAlone) {
    const AbbreviationList list = listOf({"Sentence.x Sentence number 1", "Mr."});
    std::string text;
    for (int k = 0; k < 40; ++k) text += "Sentence.x Sentence number 1 is here. Mr. Plum.\r\n\r\n";
    const std::string expected = oneRun(text, list, false);
    ASSERT_NE(expected.find("               Sentence.x Sentence number 1  \n"), std::string::npos);
    EXPECT_TRUE(inPieces(text, list, false, 1) == expected);
}

// Paragraph starts too far apart: one run, still the same report (the join is not used, so
// no piece's report has to be held whole).
TEST(ParallelReportJoin, TextWithFewParagraphStartsIsOneRun) {
    const AbbreviationList list = BuiltInAbbreviations();
    std::string text = "Short one.\r\n\r\n";
    for (int k = 0; k < 200; ++k) text += "A long paragraph goes on. And on, e.g. here. ";
    text += "\r\n\r\nEnd.";
    EXPECT_TRUE(inPieces(text, list, true, 64) == oneRun(text, list, true));
}

/// The report, with the parse summed up as for a rendering that uses the summary.
class SummedReport final : public Rendering {
public:
    explicit SummedReport(bool color) : report_(MakeReportTextRendering(color)) {}
    void Begin(std::string& out) override { report_->Begin(out); }
    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        report_->Piece(piece, text, records, out);
    }
    void End(const ParseSummary& summary, std::string& out) override { report_->End(summary, out); }
    bool UsesSummary() const override { return true; }

private:
    std::unique_ptr<Rendering> report_;
};

std::string rendered(std::string_view text, const AbbreviationList& list, bool color,
                     ParseSummary* summary = nullptr, std::span<const std::int64_t> widened = {}) {
    std::string output;
    SummedReport report(color);
    const ParseSummary got = RenderText(text, list, report, widened,
                                        [&output](std::string_view piece) { output += piece; });
    if (summary) *summary = got;
    return output;
}

std::string summaryOf(const ParseSummary& s) {
    return std::to_string(s.Paragraphs()) + "/" + std::to_string(s.Sentences()) + "/" +
           std::to_string(s.Words()) + "/" + std::to_string(s.Characters()) + "/" +
           std::to_string(s.LongestSentence()) + "/" + std::to_string(s.MedianWordsPerSentence());
}

// Long paragraphs and long lines: pieces are cut at line starts, and inside a line after a
// run with a byte no entry holds (a space, a comma); a list whose entries hold spaces keeps
// the cuts away from them. Read as a stream or from memory, on one thread or several, the
// output and the summary are those of one run.
TEST(StreamedRendering, IsTheRenderingOfOneRun) {
    std::mt19937 random(17);
    const std::vector<std::string_view> words = {"Mr.", "Mr. Smith", "e.g.", "U.S.", "one",
                                                 "two,", "x_1", "caf\u00e9", "end."};
    const std::vector<std::string_view> gaps = {" ", "  ", "\r\n", "\n", "\r", ", ",
                                                "\r\n\r\n", " \t"};
    const std::vector<AbbreviationList> lists = {BuiltInAbbreviations(),
                                                 listOf({"Mr. Smith", "e. g.", "U.S.", "one two,"}),
                                                 listOf({})};
    for (int round = 0; round < 40; ++round) {
        std::string input;
        const int count = 50 + static_cast<int>(random() % 400);
        for (int k = 0; k < count; ++k) {
            input += words[random() % words.size()];
            input += gaps[random() % (round % 4 == 0 ? 2 : gaps.size())];  // some without breaks
        }
        const std::string decoded = DecodeTextBytes(input);
        const std::string text = NormalizeLineBreaks(decoded);
        const AbbreviationList& list = lists[random() % lists.size()];
        const bool color = round % 2 == 1;
        ParseSummary oneSummary;
        const std::vector<std::int64_t> widened = WidenedLineBreaks(decoded);
        const std::string expected = rendered(text, list, color, &oneSummary, widened);
        for (const unsigned threads : {1u, 3u}) {
            const ParallelReportOptions options{.pieceBytes = 1 + random() % 64, .threads = threads};
            const auto report = std::make_unique<SummedReport>(color);
            std::string fromMemory;
            const ParseSummary memorySummary = WriteParallelRendering(
                text, list, *report, widened,
                [&](std::string_view piece) { fromMemory += piece; }, options);
            EXPECT_TRUE(fromMemory == expected) << "memory, threads " << threads << ": " << input;
            EXPECT_EQ(summaryOf(memorySummary), summaryOf(oneSummary));

            auto stream = TextStream::FromBytes(input, {.blockBytes = 1 + random() % 50});
            std::string fromStream;
            const ParseSummary streamSummary = WriteStreamedRendering(
                *stream, list, *report, [&](std::string_view piece) { fromStream += piece; },
                options);
            EXPECT_TRUE(fromStream == expected) << "stream, threads " << threads << ": " << input;
            EXPECT_EQ(summaryOf(streamSummary), summaryOf(oneSummary));
        }
    }
}

// A stretch that cannot be cut and is longer than a parse can take is an error, never a report
// that is cut short or empty.
TEST(StreamedRendering, RefusesAStretchTooLongToCut) {
    const AbbreviationList list = listOf({});
    const std::string uncuttable(300, 'w');  // one word, no delimiter to cut after
    const auto report = MakeReportTextRendering(false);
    for (const unsigned threads : {1u, 3u}) {
        const ParallelReportOptions options{.pieceBytes = 16, .threads = threads, .longestPiece = 100};
        auto stream = TextStream::FromBytes(uncuttable);
        EXPECT_THROW(WriteStreamedRendering(*stream, list, *report, [](std::string_view) {},
                                            options),
                     TextTooLongError);
        EXPECT_THROW(WriteParallelRendering(uncuttable, list, *report, {},
                                            [](std::string_view) {}, options),
                     TextTooLongError);
        // The same length in words that can be cut is parsed whole.
        std::string cuttable;
        for (int k = 0; k < 60; ++k) cuttable += "word ";
        std::string output;
        WriteParallelRendering(cuttable, list, *report, {},
                               [&](std::string_view piece) { output += piece; }, options);
        EXPECT_EQ(output, rendered(cuttable, list, false));
    }
}

}  // namespace
}  // namespace clausemill
