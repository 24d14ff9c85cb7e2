// Every format rendered in pieces, as the command line renders a book on several threads and
// as RenderText renders a long text on one, is byte for byte the format of one piece.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "parsing/text_file.h"
#include "report/rendering.h"
#include "report/sample_text.h"

namespace clausemill {
namespace {

/// A text as loading leaves it: decoded, then line breaks written as CR LF, with the widened
/// breaks that map it back.
struct LoadedText {
    std::string text;
    std::vector<std::int64_t> widened;
};

LoadedText loaded(std::string_view decoded) {
    return {NormalizeLineBreaks(decoded), WidenedLineBreaks(decoded)};
}

/// Paragraphs of random sentences with what matters at a cut and to the offsets: every kind of
/// line break, blank lines with and without a sentence end before them, abbreviations before a
/// blank line, multi-byte and control characters, and enough words for many pieces of
/// RenderText's size.
std::string randomDecodedText(std::mt19937& random, int paragraphs) {
    const std::vector<std::string_view> words = {"One", "two", "e.g.", "U.S.", "etc.", "Mr.",
                                                 "x_1", "42", "caf\u00e9", "\U0001F600ok"};
    const std::vector<std::string_view> ends = {".", "!", "?", ",", "", ".\"", "...", " .",
                                                "\t;", "\u2028", "\x1b[1m."};
    const std::vector<std::string_view> breaks = {"\r\n\r\n", "\n\n", "\r\r", "\n\r\n",
                                                  " \r\n\r\n", "\r\n", "\n", "  ", "\r\n\r\n\t"};
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        const int sentences = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < sentences; ++s) {
            const int count = 1 + static_cast<int>(random() % 6);
            for (int w = 0; w < count; ++w) {
                text += words[random() % words.size()];
                text += w + 1 < count ? (random() % 7 == 0 ? "\n" : " ") : "";
            }
            text += ends[random() % ends.size()];
            text += s + 1 < sentences ? " " : "";
        }
        text += breaks[random() % breaks.size()];
    }
    return text;
}

RenderOptions optionsFor(OutputFormat format) {
    RenderOptions options;
    options.color = format == OutputFormat::Report;
    options.title = "book.txt";
    options.abbreviationSource = "built-in";
    options.abbreviationCount = 27;
    return options;
}

/// The format as one piece: Begin, all records, End.
std::string onePiece(OutputFormat format, const LoadedText& input, const AbbreviationList& list) {
    std::vector<WordRecord> records(input.text.size() + 1);
    RecordScanner scanner(input.text, list);
    records.resize(scanner.Next(records));
    ParseSummary summary;
    summary.Add(records);
    summary.AddCharacters(CountCodePoints(input.text) -
                          static_cast<std::int64_t>(input.widened.size()));
    const auto rendering = MakeRendering(format, optionsFor(format));
    std::string out;
    rendering->Begin(out);
    rendering->Piece(PieceContext{true, true, 0, 0, input.widened, {}}, input.text, records, out);
    rendering->End(summary, out);
    return out;
}

std::string inParallelPieces(OutputFormat format, const LoadedText& input,
                             const AbbreviationList& list, std::size_t pieceBytes) {
    const auto rendering = MakeRendering(format, optionsFor(format));
    std::string out;
    WriteParallelRendering(input.text, list, *rendering, input.widened,
                           [&out](std::string_view piece) { out += piece; },
                           {.pieceBytes = pieceBytes, .threads = 3});
    return out;
}

std::string onOneThread(OutputFormat format, const LoadedText& input,
                        const AbbreviationList& list) {
    const auto rendering = MakeRendering(format, optionsFor(format));
    std::string out;
    RenderText(input.text, list, *rendering, input.widened,
               [&out](std::string_view piece) { out += piece; });
    return out;
}

struct PieceCase {
    const char* name;
    std::string decoded;  // the input as decoded, before its line breaks are rewritten
    std::size_t pieceBytes;
};

void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

std::vector<PieceCase> pieceCases() {
    std::mt19937 random(11);
    std::string sample;
    for (int k = 0; k < 30; ++k) sample += SampleText();
    return {
        {"sample_x30_small_pieces", sample, 300},
        {"random_paragraphs", randomDecodedText(random, 6000), 64},
        {"random_paragraphs_tiny_pieces", randomDecodedText(random, 6000), 1},
        {"sentence_goes_on_over_a_cut",
         "one two\n\nthree four.\n\nfive\r\rsix seven. eight\n\nnine", 1},
        {"abbreviation_before_the_blank_line",
         "See the U.S.\n\nNext one etc.\r\n\r\nLast e.g.\n\nEnd.", 1},
        {"text_ends_in_blank_lines", "One.\n\n  \n\n. Two.\n\n", 1},
        {"no_word", " ...\n\n", 1},
    };
}

class FormatPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(FormatPieces, JoinToTheOnePieceOutput) {
    const PieceCase& c = GetParam();
    const AbbreviationList list = BuiltInAbbreviations();
    const LoadedText input = loaded(c.decoded);
    for (std::size_t k = 0; k < OutputFormatNames.size(); ++k) {
        const auto format = static_cast<OutputFormat>(k);
        const std::string expected = onePiece(format, input, list);
        const std::string parallel = inParallelPieces(format, input, list, c.pieceBytes);
        ASSERT_EQ(parallel.size(), expected.size()) << OutputFormatNames[k];
        EXPECT_TRUE(parallel == expected) << OutputFormatNames[k];
        const std::string single = onOneThread(format, input, list);
        ASSERT_EQ(single.size(), expected.size()) << OutputFormatNames[k];
        EXPECT_TRUE(single == expected) << OutputFormatNames[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Renderings, FormatPieces, ::testing::ValuesIn(pieceCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The random texts are long enough to be cut: both drivers really render in many pieces.
TEST(FormatPieces, RandomTextsSpanManyPiecesOfBothDrivers) {
    std::mt19937 random(11);
    const LoadedText input = loaded(randomDecodedText(random, 6000));
    std::vector<WordRecord> records(input.text.size() + 1);
    const AbbreviationList list = BuiltInAbbreviations();
    RecordScanner scanner(input.text, list);
    EXPECT_GT(scanner.Next(records), 3u * 8192u);
    EXPECT_GT(input.widened.size(), 1000u);
}

}  // namespace
}  // namespace clausemill
