// The renderings other than the report, on small texts: exact output, the escapes each one
// writes for the display rule's table, the offsets in code points, the statistics.

#include "report/rendering.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display_cases.h"
#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "report/display_rule.h"
#include "report/html.h"
#include "report/json_lines.h"
#include "report/output_appender.h"
#include "report/output_text.h"
#include "report/rtf.h"
#include "report/tsv.h"

namespace clausemill {
namespace {

using testing_support::kDisplayCases;

/// The rendering of text as one piece: Begin, every record, End.
std::string renderWhole(OutputFormat format, std::string_view text,
                        std::vector<std::int64_t> widened = {}, RenderOptions options = {}) {
    const AbbreviationList list = BuiltInAbbreviations();
    std::vector<WordRecord> records(text.size() + 1);
    RecordScanner scanner(text, list);
    records.resize(scanner.Next(records));
    ParseSummary summary;
    summary.Add(records);
    summary.AddCharacters(CountCodePoints(text) - static_cast<std::int64_t>(widened.size()));
    const std::unique_ptr<Rendering> rendering = MakeRendering(format, options);
    std::string out;
    rendering->Begin(out);
    rendering->Piece(PieceContext{true, true, 0, 0, widened, {}}, text, records, out);
    rendering->End(summary, out);
    return out;
}

struct OutputCase {
    const char* name;
    OutputFormat format;
    std::string_view text;
    std::vector<std::int64_t> widened;  // see WidenedLineBreaks
    std::string expected;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

const std::string kJsonOf3 =
    R"({"paragraph":1,"sentence":1,"word":"Mr.","delimiters":" ","start":0,"end":4,"eos":false,"eop":false})"
    "\n"
    R"({"paragraph":1,"sentence":1,"word":"Plum","delimiters":".","start":4,"end":13,"eos":true,"eop":true})"
    "\n"
    R"({"paragraph":2,"sentence":1,"word":"He","delimiters":"","start":13,"end":15,"eos":false,"eop":false})"
    "\n";

const OutputCase kOutputCases[] = {
    {"jsonl_paragraphs", OutputFormat::JsonLines, "Mr. Plum.\r\n\r\nHe", {}, kJsonOf3},
    // Loading wrote CR LF for two lone LFs: each counts as one code point of the input.
    {"jsonl_widened_breaks_count_once", OutputFormat::JsonLines, "Mr. Plum.\r\n\r\nHe", {9, 11},
     R"({"paragraph":1,"sentence":1,"word":"Mr.","delimiters":" ","start":0,"end":4,"eos":false,"eop":false})"
     "\n"
     R"({"paragraph":1,"sentence":1,"word":"Plum","delimiters":".","start":4,"end":11,"eos":true,"eop":true})"
     "\n"
     R"({"paragraph":2,"sentence":1,"word":"He","delimiters":"","start":11,"end":13,"eos":false,"eop":false})"
     "\n"},
    {"jsonl_skipped_lead_and_multibyte_characters", OutputFormat::JsonLines,
     "\u00bf\u00a1 caf\u00e9 \U0001F600x", {},
     R"({"paragraph":1,"sentence":1,"word":"caf","delimiters":"é 😀","start":3,"end":9,"eos":false,"eop":false})"
     "\n"
     R"({"paragraph":1,"sentence":1,"word":"x","delimiters":"","start":9,"end":10,"eos":false,"eop":false})"
     "\n"},
    {"jsonl_abbreviation_spans_words", OutputFormat::JsonLines, "See e.g. it", {},
     R"({"paragraph":1,"sentence":1,"word":"See","delimiters":" ","start":0,"end":4,"eos":false,"eop":false})"
     "\n"
     R"({"paragraph":1,"sentence":1,"word":"e.g.","delimiters":" ","start":4,"end":9,"eos":false,"eop":false})"
     "\n"
     R"({"paragraph":1,"sentence":1,"word":"it","delimiters":"","start":9,"end":11,"eos":false,"eop":false})"
     "\n"},
    {"jsonl_empty_text", OutputFormat::JsonLines, "", {}, ""},
    {"tsv_paragraphs", OutputFormat::Tsv, "Mr. Plum.\r\n\r\nHe", {},
     "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n"
     "1\t1\tMr.\t \t0\t4\t0\t0\n"
     "1\t1\tPlum\t.\t4\t13\t1\t1\n"
     "2\t1\tHe\t\t13\t15\t0\t0\n"},
    {"tsv_escapes_its_separators", OutputFormat::Tsv, "a\t\\b", {},
     "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n"
     "1\t1\ta\t\\t\\\\\t0\t3\t0\t0\n"
     "1\t1\tb\t\t3\t4\t0\t0\n"},
    {"tsv_empty_text_is_the_header", OutputFormat::Tsv, "", {},
     "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n"},
    {"sentences_breaks_become_spaces_and_ends_are_trimmed", OutputFormat::Sentences,
     "  One\r\ntwo.  Three\r\n\r\nfour!\r\n\r\n\t", {}, "One two.\nThree  four!\n"},
    {"sentences_last_one_without_an_end", OutputFormat::Sentences, "Mr. Plum left. And then",
     {}, "Mr. Plum left.\nAnd then\n"},
    {"sentences_text_ending_in_an_abbreviation", OutputFormat::Sentences, "To the U.S.", {},
     "To the U.S.\n"},
    {"sentences_controls_shown_tab_kept", OutputFormat::Sentences, "A\x1b[2J\tb\u202e.", {},
     "A\u241b[2J\tb\ufffd.\n"},
    {"sentences_empty_text", OutputFormat::Sentences, "", {}, ""},
    {"stats_without_the_trailing_heading", OutputFormat::Stats,
     "One two three. Four.\r\n\r\nFive six!", {},
     "paragraphs: 2\nsentences: 3\nwords: 6\ncharacters: 33\n"
     "words_per_sentence_mean: 2.00\nwords_per_sentence_median: 2\n"
     "words_per_sentence_longest: 3\nabbreviation_source: built-in\nabbreviation_entries: 27\n"},
    {"stats_median_of_two_middles", OutputFormat::Stats, "A b. C d e f. G h i.", {},
     "paragraphs: 1\nsentences: 3\nwords: 9\ncharacters: 20\n"
     "words_per_sentence_mean: 3.00\nwords_per_sentence_median: 3\n"
     "words_per_sentence_longest: 4\nabbreviation_source: built-in\nabbreviation_entries: 27\n"},
    {"stats_even_count_median_is_a_half", OutputFormat::Stats, "A. B c. D e f. G h i j.", {},
     "paragraphs: 1\nsentences: 4\nwords: 10\ncharacters: 23\n"
     "words_per_sentence_mean: 2.50\nwords_per_sentence_median: 2.5\n"
     "words_per_sentence_longest: 4\nabbreviation_source: built-in\nabbreviation_entries: 27\n"},
    {"stats_empty_text", OutputFormat::Stats, "", {},
     "paragraphs: 0\nsentences: 0\nwords: 0\ncharacters: 0\n"
     "words_per_sentence_mean: 0.00\nwords_per_sentence_median: 0\n"
     "words_per_sentence_longest: 0\nabbreviation_source: built-in\nabbreviation_entries: 27\n"},
};

class RenderingOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RenderingOutput, IsExact) {
    const OutputCase& c = GetParam();
    RenderOptions options;
    options.abbreviationSource = "built-in";
    options.abbreviationCount = 27;
    EXPECT_EQ(renderWhole(c.format, c.text, c.widened, options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Renderings, RenderingOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The report's lines in the page: headings, word lines, red bold runs only where the report
// shows them, and the title, all escaped.
TEST(HtmlRendering, WritesTheReportLinesInOnePreformattedBlock) {
    RenderOptions options;
    options.title = "<notes> & \"more\"\x1b";
    const std::string page = renderWhole(OutputFormat::Html, "A <b>x</b>.\r\n\r\nB c", {}, options);
    EXPECT_NE(page.find("<title>&lt;notes&gt; &amp; &quot;more&quot;\u241b - Clausemill report"
                        "</title>"),
              std::string::npos)
        << page;
    const std::string body =
        "<pre class=\"report\">\n"
        "<span class=\"paragraph\">Paragraph number 1</span>\n"
        "     Sentence number 1\n"
        "               A  <b> &lt;</b>\n"
        "               b  <b>&gt;</b>\n"
        "               x  <b>&lt;/</b>\n"
        "               b  <b>&gt;.</b>\n"
        "<span class=\"paragraph\">Paragraph number 2</span>\n"
        "     Sentence number 1\n"
        "               B  \n"
        "               c  \n"
        "</pre>\n</body>\n</html>\n";
    EXPECT_TRUE(page.ends_with(body)) << page;
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(RtfRendering, WritesColourTableBoldRunsAndOneParagraphPerLine) {
    RenderOptions options;
    options.title = "caf\u00e9 {1}";
    const std::string document = renderWhole(OutputFormat::Rtf, "Caf\u00e9 \\x}.", {}, options);
    EXPECT_TRUE(document.starts_with("{\\rtf1\\ansi")) << document;
    EXPECT_NE(document.find("{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
                            "\\red255\\green0\\blue0;}"),
              std::string::npos);
    EXPECT_NE(document.find("{\\info{\\title caf\\u233? \\{1\\} - Clausemill report}}"),
              std::string::npos)
        << document;
    EXPECT_TRUE(document.ends_with("\\cf1 Paragraph number 1\\par\n"
                                   "\\cf2      Sentence number 1\\par\n"
                                   "\\cf2                Caf  {\\cf3\\b \\u233? \\\\}\\par\n"
                                   "\\cf2                x  {\\cf3\\b \\}.}\\par\n"
                                   "\\cf2      Sentence number 2\\par\n}\n"))
        << document;
}

/// JSON text read back: the escapes this rendering writes, decoded.
std::u32string readJsonString(std::string_view json) {
    std::u32string out;
    EXPECT_TRUE(json.size() >= 2 && json.front() == '"' && json.back() == '"') << json;
    for (std::size_t k = 1; k + 1 < json.size();) {
        if (json[k] != '\\') {
            const Utf8Char c = DecodeUtf8(json, k);
            EXPECT_TRUE(c.valid);
            out.push_back(c.codePoint);
            k += c.length;
            continue;
        }
        const char e = json[k + 1];
        const std::string_view shortForms = "\"\\/bfnrt";
        const std::u32string_view meanings = U"\"\\/\b\f\n\r\t";
        if (const std::size_t at = shortForms.find(e); at != std::string_view::npos) {
            out.push_back(meanings[at]);
            k += 2;
            continue;
        }
        EXPECT_EQ(e, 'u') << json;
        auto hexAt = [&json](std::size_t at) {
            return static_cast<char32_t>(std::stoul(std::string(json.substr(at, 4)), nullptr, 16));
        };
        char32_t unit = hexAt(k + 2);
        k += 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char32_t low = hexAt(k + 2);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            k += 6;
        }
        out.push_back(unit);
    }
    return out;
}

std::u32string codePointsOf(std::string_view text) {
    std::u32string out;
    for (std::size_t k = 0; k < text.size();) {
        const Utf8Char c = DecodeUtf8(text, k);
        out.push_back(c.codePoint);
        k += c.length;
    }
    return out;
}

/// Whether text holds only printable ASCII and characters the display rule shows as
/// themselves: nothing a terminal acts on or hides.
bool showsAsItself(std::string_view text) {
    for (std::size_t k = 0; k < text.size();) {
        const Utf8Char c = DecodeUtf8(text, k);
        if (!c.valid || DisplayedCodePoint(c.codePoint) != c.codePoint) return false;
        k += c.length;
    }
    return true;
}

// The display rule's table through each format's text writer: the symbols where the format
// shows text to a person (HTML, RTF, sentences), exact escapes where it carries data (JSON,
// TSV). Either way nothing of the table reaches the output raw.
TEST(RenderingText, DisplayTableThroughEveryWriter) {
    for (const auto& row : kDisplayCases) {
        std::string html;
        AppendHtmlText(html, row.text);
        EXPECT_EQ(html, row.shown) << row.name;

        std::string json;
        AppendJsonString(json, row.text);
        EXPECT_TRUE(showsAsItself(json)) << row.name << ": " << json;
        // Exact data: each character back as it was; each byte that is not UTF-8 as U+FFFD.
        EXPECT_EQ(readJsonString(json), codePointsOf(row.text)) << row.name;

        std::string tsv;
        AppendTsvField(tsv, row.text);
        EXPECT_TRUE(showsAsItself(tsv)) << row.name << ": " << tsv;

        std::string rtf;
        AppendRtfText(rtf, row.text);
        for (const unsigned char b : rtf) EXPECT_TRUE(b >= 0x20 && b < 0x7F) << row.name;

        // Rows that hold line breaks or sentence ends are sentences of their own kind.
        if (row.text.find_first_of("\r\n.!?") == std::string_view::npos) {
            const std::string sentence = renderWhole(OutputFormat::Sentences,
                                                     "Word" + std::string(row.text) + " end.");
            const std::string tabKept = DisplayText(row.text, TabShown::AsItself);
            EXPECT_EQ(sentence, "Word" + tabKept + " end.\n") << row.name;
        }
    }
}

// A matched abbreviation entry is the one way bytes other than word bytes get into a word; the
// terminal report shows them by the display rule, as it shows delimiters, so a list file can
// no more drive the terminal than a text can.
TEST(RenderingText, WordsMadeOfAnEntryShowByTheDisplayRule) {
    using namespace std::string_view_literals;
    for (const auto& row : kDisplayCases) {
        if (row.text.find_first_of("\r\n.!?\0"sv) != std::string_view::npos) continue;
        const std::string entry = "x." + std::string(row.text) + "y.";
        AbbreviationList list;
        list.Append(entry);
        list.Sort();
        for (const bool color : {false, true}) {
            std::string out;
            RenderOptions options;
            options.color = color;
            const std::unique_ptr<Rendering> report = MakeRendering(OutputFormat::Report, options);
            RenderText("See " + entry + " end.", list, *report, {},
                       [&out](std::string_view piece) { out += piece; });
            const std::string line = std::string(color ? "\x1b[32m" : "") + "               x." +
                                     DisplayText(row.text, TabShown::AsItself) + "y.  " +
                                     (color ? "\x1b[0m" : "") + "\n";
            EXPECT_NE(out.find(line), std::string::npos) << row.name << ": " << out;
        }
    }
}

TEST(RenderingText, EscapesOfEachDataFormat) {
    struct Row {
        std::string_view text, json, tsv, rtf;
    };
    const Row rows[] = {
        {"plain", "\"plain\"", "plain", "plain"},
        {"q\"b\\", "\"q\\\"b\\\\\"", "q\"b\\\\", "q\"b\\\\"},
        {"\t\b\f", "\"\\t\\b\\f\"", "\\t\\u0008\\u000c", "\\u9225?\\u9224?\\u9228?"},
        {"\n\r", "\"\\n\\r\"", "\\n\\r", "\\u9226?\\u9229?"},
        {"\x1b\x7f", "\"\\u001b\\u007f\"", "\\u001b\\u007f", "\\u9243?\\u9249?"},
        {"\u0085\u2028\u202e\ufeff", "\"\\u0085\\u2028\\u202e\\ufeff\"",
         "\\u0085\\u2028\\u202e\\ufeff", "\\u-3?\\u9252?\\u-3?\\u-3?"},
        {"\U0001FFFF", "\"\\ud83f\\udfff\"", "\\U0001ffff", "\\u-3?"},
        {"\u00e9\U0001F600", "\"\u00e9\U0001F600\"", "\u00e9\U0001F600",
         "\\u233?\\u-10179?\\u-8704?"},
        {"\xff", "\"\\ufffd\"", "\\xff", "\\u-3?"},
        {"{}", "\"{}\"", "{}", "\\{\\}"},
    };
    for (const Row& row : rows) {
        std::string json, tsv, rtf;
        AppendJsonString(json, row.text);
        AppendTsvField(tsv, row.text);
        AppendRtfText(rtf, row.text);
        EXPECT_EQ(json, row.json) << row.text;
        EXPECT_EQ(tsv, row.tsv) << row.text;
        EXPECT_EQ(rtf, row.rtf) << row.text;
    }
}

TEST(OutputText, DecimalsAroundEveryPowerOfTen) {
    RepeatedDecimal repeated;
    auto check = [&repeated](std::int64_t value) {
        char buffer[48];
        std::string expected = std::to_string(value);
        EXPECT_EQ(std::string(buffer, WriteDecimal(buffer, value)), expected);
        EXPECT_EQ(std::string(buffer, repeated.Write(buffer, value)), expected);
        EXPECT_EQ(std::string(buffer, repeated.Write(buffer, value)), expected);  // kept
    };
    std::int64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits, power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1, 2 * power - 1, 9 * power}) {
            check(value);
        }
    }
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{99999999},
                                     std::int64_t{100000000}, std::int64_t{1234567890123456},
                                     std::int64_t{12345678901234567},
                                     std::numeric_limits<std::int64_t>::max(), std::int64_t{-7}}) {
        check(value);
    }
}

// A word's end follows its start by a few characters: the digits kept between them must
// follow every carry, across lengths and past eight and sixteen digits.
TEST(OutputText, RepeatedDecimalFollowsSmallSteps) {
    RepeatedDecimal repeated;
    char buffer[48];
    const std::int64_t starts[] = {0, 5, 95, 9990, 99999990, 9999999999999990,
                                   99999999999999990};
    for (const std::int64_t first : starts) {
        std::int64_t value = first;
        for (int step = 0; step < 300; ++step) {
            EXPECT_EQ(std::string(buffer, repeated.Write(buffer, value)), std::to_string(value));
            value += step % 7 == 0 ? 0 : step % 13 == 0 ? 99 : step % 5 + 1;
        }
    }
}

TEST(OutputText, PlainShortTextsAndCodePointCounts) {
    // Every text stands inside a longer one, so eight and sixteen bytes may be read.
    struct Row {
        std::string_view text;
        bool plainForTsv;  // printable ASCII without a backslash, at most 16 bytes
        std::int64_t codePoints;
    };
    const Row rows[] = {
        {"", true, 0},
        {"word", true, 4},
        {"exactly8", true, 8},
        {"nine byte", true, 9},
        {"sixteen bytes ok", true, 16},
        {"seventeen bytes!!", false, 17},
        {" ~", true, 2},
        {"a\\b", false, 3},
        {"tab\there", false, 8},
        {"del\x7f", false, 4},
        {"caf\u00e9", false, 4},
        {"\U0001F600 grin", false, 6},
        {"x\x1fy", false, 3},
    };
    for (const Row& row : rows) {
        std::string padded(row.text);
        padded += std::string(32, 'z');
        const std::string_view text(padded.data(), row.text.size());
        char out[32];
        char* const end = WritePlainShort<'\\'>(out, text, padded.size());
        EXPECT_EQ(end != nullptr, row.plainForTsv) << row.text;
        if (end != nullptr) {
            EXPECT_EQ(std::string_view(out, end), row.text);
        }
        EXPECT_EQ(CountCodePointsShort(text, padded.size()), row.codePoints) << row.text;
        EXPECT_EQ(CountCodePointsShort(text, text.size()), row.codePoints) << row.text;
    }
}

}  // namespace
}  // namespace clausemill

namespace clausemill {
namespace {

// Words and runs of up to 16 bytes are told and copied 16 bytes at once when the text has 16
// bytes from them on, byte by byte otherwise. A text that ends right after the run takes the
// second way; the same text with spaces after it the first; every format must write the same.
// The report's line is also held against Delims as the display rule shows them.
TEST(RenderingText, ShortRunsWriteTheSameEitherWay) {
    using namespace std::string_view_literals;
    const std::string_view runs[] = {
        " "sv, "."sv, ". "sv, ".\r\n"sv, ". \r\n"sv, "\r\n"sv, " \r\n\r\n"sv, ".\r\n\r\n"sv,
        ".\r\n "sv, "\r\n."sv, ",\t"sv, "\t"sv, "\t\r\n"sv, "<&>\r\n"sv, "{}\\\r\n"sv, "\"'"sv,
        "\x1b\r\n"sv, "\xc3\xa9\r\n"sv, ".\r"sv, "\n"sv, "  \r\n  "sv, "!\x7f"sv, "\xff."sv,
        "? \r\n\r\n\r\n"sv};
    for (const std::string_view run : runs) {
        const std::string text = "w" + std::string(run) + "x";
        ASSERT_LT(text.size(), 16u);
        const std::string padded = text + std::string(16, ' ');
        for (const OutputFormat format : {OutputFormat::Report, OutputFormat::Html,
                                          OutputFormat::Rtf, OutputFormat::Sentences}) {
            for (const bool color : {false, true}) {
                RenderOptions options;
                options.color = color;
                EXPECT_EQ(renderWhole(format, text, {}, options),
                          renderWhole(format, padded, {}, options))
                    << OutputFormatNames[static_cast<std::size_t>(format)] << " "
                    << ::testing::PrintToString(std::string(run));
            }
        }
        // JSON Lines and TSV: the word's own line (the last word's run differs).
        for (const OutputFormat format : {OutputFormat::JsonLines, OutputFormat::Tsv}) {
            const std::string whole = renderWhole(format, text);
            const std::string longer = renderWhole(format, padded);
            const std::size_t from = format == OutputFormat::Tsv ? whole.find('\n') + 1 : 0;
            const std::size_t to = whole.find('\n', from);
            EXPECT_EQ(whole.substr(from, to - from), longer.substr(from, to - from))
                << ::testing::PrintToString(std::string(run));
        }
        std::string delims;
        AppendDelims(delims, run);
        const std::string shown = ShowsDelims(run) ? DisplayText(delims, TabShown::AsItself) : "";
        const std::string report = renderWhole(OutputFormat::Report, padded);
        EXPECT_NE(report.find("\n               w  " + shown + "\n"), std::string::npos)
            << ::testing::PrintToString(std::string(run)) << report;
    }
}

// A piece whose records are numbered on their own, from {1, 1}, with the numbers in force at
// its start in its context: every rendering writes what it writes for the same records
// numbered for the whole text. The piece starts inside a paragraph, so its first paragraph's
// sentences go on from the start's and the paragraphs after it from its paragraph.
TEST(RenderingText, APieceNumberedOnItsOwnWritesTheWholeTextsNumbers) {
    const std::string text = "Mr. Plum sat. He ate.\r\n\r\nShe left. Fine.\r\n\r\nEnd";
    const AbbreviationList list = BuiltInAbbreviations();
    std::vector<WordRecord> own(text.size() + 1);
    RecordScanner scanner(text, list);
    own.resize(scanner.Next(own));
    ASSERT_GT(own.back().paragraph, 2);
    const ParseNumbers start{4, 7};
    std::vector<WordRecord> whole = own;
    for (WordRecord& record : whole) {
        const ParseNumbers numbers = CarriedOn(start, {record.paragraph, record.sentence});
        record.paragraph = numbers.paragraph;
        record.sentence = numbers.sentence;
    }
    for (const OutputFormatInfo& info : OutputFormats) {
        const std::unique_ptr<Rendering> rendering = MakeRendering(info.format, {});
        if (!rendering->WritesPieces()) continue;
        std::string carried, numbered;
        rendering->Piece(PieceContext{false, true, 100, 90, {}, start}, text, own, carried);
        rendering->Piece(PieceContext{false, true, 100, 90, {}, {}}, text, whole, numbered);
        EXPECT_EQ(carried, numbered) << info.name;
        if (info.format == OutputFormat::JsonLines) {
            EXPECT_NE(carried.find("\"paragraph\":4,\"sentence\":7,\"word\":\"Mr.\""),
                      std::string::npos)
                << carried;
            EXPECT_NE(carried.find("\"paragraph\":6,\"sentence\":1,\"word\":\"End\""),
                      std::string::npos)
                << carried;
        }
    }
}

// The report's renderings write into the room the output is given before they grow it: a
// string that grows past its capacity takes a buffer of twice that capacity, so a buffer
// reserved for a piece would be thrown away for one twice its size. (JSON Lines and TSV ask
// for room by their own estimate: below.)
TEST(RenderingText, TheReportsRenderingsKeepTheRoomTheyAreGiven) {
    std::string text;
    while (text.size() < 40'000) text += "Mr. Plum sat in the hall, e.g. by the door. He left.\r\n";
    const AbbreviationList list = BuiltInAbbreviations();
    std::vector<WordRecord> records(text.size() + 1);
    RecordScanner scanner(text, list);
    records.resize(scanner.Next(records));
    for (const OutputFormat format :
         {OutputFormat::Report, OutputFormat::Html, OutputFormat::Rtf}) {
        const std::unique_ptr<Rendering> rendering = MakeRendering(format, {});
        std::string needed;
        rendering->Piece(PieceContext{}, text, records, needed);
        std::string out;
        out.reserve(needed.size() + 4096);
        const std::size_t capacity = out.capacity();
        const char* const buffer = out.data();
        rendering->Piece(PieceContext{}, text, records, out);
        EXPECT_EQ(out, needed);
        EXPECT_EQ(out.capacity(), capacity) << static_cast<int>(format);
        EXPECT_EQ(out.data(), buffer) << static_cast<int>(format);
    }
}

// JSON Lines and TSV ask for room by their own estimate: a buffer a little short of it grows
// by a step, its bytes kept, and one that has the room is left as it is.
TEST(OutputText, ReserveMoreGrowsByAStep) {
    std::string out(1000, 'x');
    out.reserve(1 << 20);
    const std::size_t capacity = out.capacity();
    const char* const buffer = out.data();
    ReserveMore(out, capacity - out.size());
    EXPECT_EQ(out.capacity(), capacity);
    EXPECT_EQ(out.data(), buffer);
    ReserveMore(out, capacity - out.size() + 1);
    EXPECT_GT(out.capacity(), capacity);
    EXPECT_LT(out.capacity(), capacity + capacity / 4);
    EXPECT_EQ(out, std::string(1000, 'x'));
}

}  // namespace
}  // namespace clausemill
