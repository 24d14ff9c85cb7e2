// The window's pieces that need no window: contrast, placement, the status bar's counts, the
// command line's arguments, the list file written by the editor, the chart's bins.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "report/rendering.h"
#include "report/sample_text.h"
#include "ui/abbreviation_dialog.h"
#include "ui/abbreviations_in_use.h"
#include "ui/input_file.h"
#include "ui/placement.h"
#include "ui/program_arguments.h"
#include "ui/readable_colors.h"
#include "ui/report_counts.h"
#include "ui/report_export.h"
#include "ui/sentence_length_chart.h"

namespace clausemill {
namespace {

// ---- contrast -------------------------------------------------------------------------------

TEST(ReadableColors, ContrastRatioFollowsTheGuidelinesFormula) {
    struct Row {
        const char* name;
        QColor a, b;
        double ratio;
    };
    // The guideline's ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances from 0
    // to 1. Black and white give 1.05 / 0.05 = 21, the largest possible, and two equal colours
    // give 1, the smallest.
    const Row rows[] = {
        {"black_on_white", Qt::black, Qt::white, 21.0},
        {"same_colour", QColor(10, 200, 30), QColor(10, 200, 30), 1.0},
        {"order_does_not_matter", Qt::white, Qt::black, 21.0},
        {"report_blue_on_white", QColor(0, 0, 255), Qt::white, 8.59},
        {"report_green_on_white", QColor(0, 128, 0), Qt::white, 5.14},
        {"report_red_on_white", QColor(255, 0, 0), Qt::white, 4.00},
        {"memo_text_on_pale_yellow", Qt::black, QColor(255, 255, 221), 20.60},
        {"red_on_dark_grey", QColor(255, 0, 0), QColor(42, 42, 42), 3.59},
    };
    for (const Row& row : rows) {
        // The table's ratios are rounded to two decimals, hence the tolerance of 0.01.
        EXPECT_NEAR(ContrastRatio(row.a, row.b), row.ratio, 0.01) << row.name;
    }
}

// Every wanted colour on every background comes out at 4.5:1 or more (where any colour can
// reach it), unchanged when it already does.
TEST(ReadableColors, ReadableColorReachesTheMinimumAndKeepsWhatAlreadyDoes) {
    const QColor wanted[] = {{0, 0, 255}, {0, 128, 0}, {255, 0, 0}, {0, 0, 0},
                             {255, 255, 255}, {128, 128, 128}, {255, 255, 0}};
    // The backgrounds run from black to white through mid tones, where there is least room to move
    // a colour. Against grey 118 white reaches only about 4.54:1 and black about 4.62:1, so an ink
    // has to go nearly all the way to one end.
    const QColor backgrounds[] = {{255, 255, 255}, {42, 42, 42},  {53, 53, 53}, {0, 0, 0},
                                  {30, 30, 60},    {239, 239, 239}, {118, 118, 118},
                                  {48, 140, 198},  {255, 255, 221}};
    for (const QColor& background : backgrounds) {
        for (const QColor& color : wanted) {
            const QColor readable = ReadableColor(color, background);
            const std::string where = color.name().toStdString() + " on " +
                                      background.name().toStdString();
            // The minimum can be demanded for all pairs: the contrasts of black and of white
            // against one background multiply to 21, so the better of the two is at least the
            // square root of 21, about 4.58.
            EXPECT_GE(ContrastRatio(readable, background), MinimumContrast) << where;
            // A colour that already passes must come back exactly, not merely close, so that
            // adjusting for contrast never shifts a colour without need.
            if (ContrastRatio(color, background) >= MinimumContrast) {
                EXPECT_EQ(readable, color) << where;
            }
        }
    }
}

TEST(ReadableColors, ReportInksAreTheDesignedColoursOnWhiteAndReadableElsewhere) {
    EXPECT_EQ(ReportInk(Blue, Qt::white), QColor(0, 0, 255));
    EXPECT_EQ(ReportInk(Green, Qt::white), QColor(0, 128, 0));
    // Red on white is the exception to the minimum: an ink made by ReportInk is not simply
    // ReadableColor's answer, which would have to darken this red to reach 4.5:1.
    EXPECT_EQ(ReportInk(Red, Qt::white), QColor(255, 0, 0));  // 4.0:1, kept as designed
    for (const QColor dark : {QColor(42, 42, 42), QColor(25, 25, 25), QColor(0, 0, 0)}) {
        for (const Color color : {Blue, Green, Red}) {
            const QColor ink = ReportInk(color, dark);
            EXPECT_GE(ContrastRatio(ink, dark), MinimumContrast) << dark.name().toStdString();
            // Still recognisably its colour: the channel that makes it stays the largest.
            const int own = color == Blue ? ink.blue() : color == Green ? ink.green() : ink.red();
            // Comparing with the maximum of all three channels, the own one included, lets another
            // channel tie with it but not exceed it.
            EXPECT_GE(own, std::max({ink.red(), ink.green(), ink.blue()}));
        }
    }
}

// ---- placement ------------------------------------------------------------------------------

TEST(Placement, FitFrameKeepsAFrameThatFitsAndOtherwiseMovesAndShrinksIt) {
    struct Row {
        const char* name;
        QRect frame, available, fitted;
    };
    const QRect design(225, 150, 1023, 600);
    // A frame that runs over an edge is moved back by the overhang before its size is touched. In
    // 1100 x 700 the designed frame ends at 225 + 1023 = 1248, so its left becomes 1100 - 1023 =
    // 77, and its top 700 - 600 = 100. Only a side longer than the area is cut, as in the 800 x
    // 500 row. An empty area leaves the frame alone.
    const Row rows[] = {
        {"fits_as_designed", design, {0, 0, 1920, 1080}, design},
        {"fits_exactly", {0, 0, 800, 500}, {0, 0, 800, 500}, {0, 0, 800, 500}},
        {"moved_left_and_up", design, {0, 0, 1100, 700}, {77, 100, 1023, 600}},
        {"shrunk_to_a_small_screen", design, {0, 0, 800, 500}, {0, 0, 800, 500}},
        {"panel_on_top", design, {0, 40, 1280, 680}, {225, 120, 1023, 600}},
        {"second_screen_to_the_right", {1500, 150, 1023, 600}, {1280, 0, 1024, 768},
         {1281, 150, 1023, 600}},
        {"no_screen_area", design, {}, design},
    };
    for (const Row& row : rows) {
        // The available area need not start at 0,0. With a panel of 40 on top the area ends at 40
        // + 680 = 720, so the top becomes 720 - 600 = 120; on the second screen the left becomes
        // 1280 + 1024 - 1023 = 1281.
        EXPECT_EQ(FitFrame(row.frame, row.available), row.fitted) << row.name;
    }
}

// ---- the status bar's counts ----------------------------------------------------------------

// The counts from the report's line kinds are the statistics' counts for the same text.
TEST(ReportCounts, EqualTheParseSummaryOfTheSameText) {
    // The texts cover the cases where the two ways of counting could part: no text at all, extra
    // blank lines between paragraphs, abbreviations inside and at the end of a sentence, and text
    // that stops without a full stop.
    const std::string_view texts[] = {
        "", "Hello.", "One two.\r\n\r\nThree", "Mr. Smith went home.", "See e.g. this",
        "A. B. C.\r\n\r\n\r\n\r\nD", "the U.S.", "no end at all", SampleText(),
    };
    const AbbreviationList list = BuiltInAbbreviations();
    for (const std::string_view text : texts) {
        // The first count comes from a full parse into a pane: RunParse fills kinds, and
        // CountReport works from those kinds alone, without seeing the text.
        MemoryReportPane pane;
        std::vector<SourceSpan> sources;
        std::vector<ReportLineKind> kinds;
        RunParse(text, list, pane, sources, kinds);
        const ReportCounts counts = CountReport(kinds);
        ParseSummary summary;
        // The second count needs only the summary that RenderText returns, so this rendering
        // writes nothing and the sink given below drops whatever it gets.
        struct Nothing final : Rendering {
            void Begin(std::string&) override {}
            void Piece(const PieceContext&, std::string_view, std::span<const WordRecord>,
                       std::string&) const override {}
            void End(const ParseSummary&, std::string&) override {}
        } nothing;
        summary = RenderText(text, list, nothing, {}, [](std::string_view) {});
        // The braces fill ReportCounts by position, so the order paragraphs, sentences, words has
        // to match its fields.
        EXPECT_EQ(counts, (ReportCounts{summary.Paragraphs(), summary.Sentences(), summary.Words()}))
            << text;
    }
}

// ---- the command line -----------------------------------------------------------------------

TEST(ProgramArguments, ReadsOptionsAndOneFile) {
    using Action = ProgramArguments::Action;
    struct Row {
        const char* name;
        std::vector<std::string_view> arguments;
        Action action;
        std::optional<std::string> file;
    };
    // The file is compared even in rows that end in a usage error: the first name read is kept
    // when a second one or a bad option follows. For "-session a b.txt c.txt", "a" is the option's
    // value, "b.txt" the file, and "c.txt" the one too many.
    const Row rows[] = {
        {"none", {}, Action::Window, std::nullopt},
        {"a_file", {"book.txt"}, Action::Window, "book.txt"},
        {"help", {"--help"}, Action::Help, std::nullopt},
        {"short_help", {"-h"}, Action::Help, std::nullopt},
        {"version", {"--version"}, Action::Version, std::nullopt},
        {"help_wins_after_a_file", {"a.txt", "--help"}, Action::Help, "a.txt"},
        {"after_double_dash_a_file", {"--", "--help"}, Action::Window, "--help"},
        {"a_lone_dash_is_a_name", {"-"}, Action::Window, "-"},
        {"unknown_option", {"--bogus"}, Action::UsageError, std::nullopt},
        {"two_files", {"a.txt", "b.txt"}, Action::UsageError, "a.txt"},
        // Qt's own options, read before Qt starts so that a bad argument is told without a
        // display: each skipped with its value, as QApplication takes them out.
        {"qt_option_and_its_value", {"-platform", "offscreen", "book.txt"}, Action::Window, "book.txt"},
        {"qt_option_with_two_dashes", {"--style", "Fusion", "book.txt"}, Action::Window, "book.txt"},
        {"qt_value_after_equals", {"-style=Fusion", "book.txt"}, Action::Window, "book.txt"},
        {"qt_option_without_a_value", {"-reverse", "book.txt"}, Action::Window, "book.txt"},
        {"qt_x11_options", {"-display", ":0", "-geometry", "10x10", "-nograb"}, Action::Window,
         std::nullopt},
        {"qt_value_missing", {"book.txt", "-platform"}, Action::UsageError, "book.txt"},
        {"equals_where_qt_takes_none", {"-platform=offscreen"}, Action::UsageError, std::nullopt},
        {"unknown_after_a_qt_option", {"-reverse", "--bogus"}, Action::UsageError, std::nullopt},
        {"a_qt_value_is_no_file", {"-session", "a", "b.txt", "c.txt"}, Action::UsageError, "b.txt"},
    };
    for (const Row& row : rows) {
        const ProgramArguments read = ReadProgramArguments(row.arguments);
        EXPECT_EQ(read.action, row.action) << row.name;
        EXPECT_EQ(read.file, row.file) << row.name;
        // An error text is there exactly when the action is UsageError, so a caller may go by
        // either.
        EXPECT_EQ(read.error.empty(), row.action != Action::UsageError) << row.name;
    }
    // The escape character comes back as the visible symbol U+241B, so that echoing a bad argument
    // in a terminal shows it rather than carrying it out.
    EXPECT_EQ(ReadProgramArguments({"--x\x1b[2J"}).error, "unknown option '--x\u241b[2J'");
    EXPECT_EQ(ReadProgramArguments({"-style"}).error, "option '-style' needs a value");
    EXPECT_EQ(EarlyAction({"a.txt", "--version"}), Action::Version);
    // After "--" an option's name is only a file name, so the early look has to honour the
    // separator just as the full reading does.
    EXPECT_EQ(EarlyAction({"--", "--version"}), Action::Window);
    EXPECT_EQ(EarlyAction({"-platform", "offscreen"}), Action::Window);
    EXPECT_TRUE(ProgramHelp().starts_with("Usage: clausemill [OPTION]... [FILE]\n"));
    EXPECT_EQ(ProgramVersion(), "clausemill 2.0\n");
}

// ---- the abbreviation list's file -----------------------------------------------------------

std::vector<std::string> entries(const AbbreviationList& list) {
    // Copies the entries in the list's own order, so that comparing two results also compares how
    // the lists are sorted.
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all.push_back(list[i]);
    return all;
}

// What the editor writes, the loader reads back line for line, in order, so the sorted list
// is the same too, the order of entries that differ only in case included.
TEST(AbbreviationFile, LoadsBackToTheSameLinesAndTheSameSortedList) {
    QTemporaryDir dir;
    // No lines and one empty line must stay apart, as must a list with and without an empty last
    // entry. The odd entries hold what a loader might swallow or split at: a byte order mark at
    // the very start and the separator U+2028. Repeated entries have to survive as well.
    const std::vector<std::vector<std::string>> tables = {
        {},
        {""},
        {"Mr.", "", "e.g."},
        {"etc.", "Etc.", "ETC.", "Mr.", "mr."},
        {"\xEF\xBB\xBFodd.", "caf\xC3\xA9.", "\xE2\x80\xA8sep."},
        {"z.", "a.", "M.", "a.", "trailing empty", ""},
    };
    int k = 0;
    for (const std::vector<std::string>& lines : tables) {
        const std::filesystem::path file =
            std::filesystem::path(dir.path().toStdString()) / ("list" + std::to_string(k++));
        const std::string bytes = AbbreviationFileBytes(lines);
        // Binary mode keeps the bytes as AbbreviationFileBytes made them; text mode could change
        // the line ends on some platforms.
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        AbbreviationList loaded;
        loaded.LoadFromFile(file);
        EXPECT_EQ(entries(loaded), lines) << bytes;
        // The same lines go in once directly and once by way of the file. The sorted lists must
        // agree, which for entries like "etc." and "ETC." can depend on the order they were
        // appended in.
        AbbreviationsInUse edited;
        edited.Assign(lines);
        AbbreviationsInUse reloaded;
        reloaded.LoadFile(file);
        EXPECT_EQ(entries(*reloaded.List()), entries(*edited.List())) << bytes;
        // Lines() keeps the file's order while List() is sorted, so both are checked.
        EXPECT_EQ(reloaded.Lines(), lines);
    }
}

TEST(AbbreviationsInUse, KeepsTheLoadedOrderAndWhereTheListCameFrom) {
    AbbreviationsInUse builtIn;
    EXPECT_EQ(builtIn.Source(), AbbreviationsInUse::Origin::BuiltIn);
    EXPECT_EQ(builtIn.Lines(), std::vector<std::string>(DefaultAbbreviations.begin(),
                                                         DefaultAbbreviations.end()));
    EXPECT_EQ(entries(*builtIn.List()), entries(BuiltInAbbreviations()));

    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "l.txt";
    // Each kind of line end occurs once: CR LF, a lone LF and a lone CR. The last one ends "Mr."
    // and does not start a fourth, empty entry.
    std::ofstream(file, std::ios::binary) << "Zed.\r\nabc.\nMr.\r";
    AbbreviationsInUse loaded;
    // Held across the load to show that loading puts a new list in place and does not change the
    // one a running parse may still be reading.
    const std::shared_ptr<const AbbreviationList> before = loaded.List();
    loaded.LoadFile(file);
    EXPECT_EQ(loaded.Source(), AbbreviationsInUse::Origin::File);
    EXPECT_EQ(loaded.File(), file);
    EXPECT_EQ(loaded.Lines(), (std::vector<std::string>{"Zed.", "abc.", "Mr."}));
    // The sort ignores case: by bytes alone "abc." would come after "Mr." and "Zed.", since
    // capitals have the lower codes.
    EXPECT_EQ(entries(*loaded.List()), (std::vector<std::string>{"abc.", "Mr.", "Zed."}));
    EXPECT_EQ(entries(*before), entries(BuiltInAbbreviations())) << "a parse's list stays";

    // A load that fails throws and leaves the earlier lines in place.
    EXPECT_THROW(loaded.LoadFile(file.string() + ".missing"), std::exception);
    EXPECT_EQ(loaded.Lines(), (std::vector<std::string>{"Zed.", "abc.", "Mr."}));

    loaded.Assign({"q.v."});
    EXPECT_EQ(loaded.Source(), AbbreviationsInUse::Origin::Edited);
    EXPECT_EQ(loaded.File(), file) << "edited from the file";
}

// ---- the input pane's file ------------------------------------------------------------------

// The loaded text, and the CR LF pairs of it that stand for a lone LF or CR of the file.
TEST(InputFile, TellsWhichLineBreaksLoadingWidened) {
    QTemporaryDir dir;
    struct Row {
        const char* name;
        std::string_view bytes;
        std::string_view text;
        std::vector<std::int64_t> widened;
    };
    // The offsets count in the loaded text, not in the file, and point at the CR of each widened
    // pair. In "mixed" the text becomes a, CR LF, b, CR LF, c, CR LF, d: the pairs start at 1, 4
    // and 7, and the first was in the file already, so 4 and 7 are listed.
    const Row rows[] = {
        {"crlf_kept", "a\r\nb\r\n", "a\r\nb\r\n", {}},
        {"lone_lf", "a\nb\n", "a\r\nb\r\n", {1, 4}},
        {"lone_cr", "a\rb", "a\r\nb", {1}},
        {"mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd", {4, 7}},
        {"utf16_lf", std::string_view("\xff\xfeH\0\n\0i\0", 8), "H\r\ni", {1}},
        {"no_breaks", "abc", "abc", {}},
    };
    for (const Row& row : rows) {
        const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / row.name;
        std::ofstream(file, std::ios::binary).write(row.bytes.data(), std::ssize(row.bytes));
        const std::optional<InputFile> read = ReadInputFile(file, 1000);
        ASSERT_TRUE(read) << row.name;
        EXPECT_EQ(read->text, row.text) << row.name;
        EXPECT_EQ(read->widenedBreaks, row.widened) << row.name;
    }
    const std::filesystem::path big = std::filesystem::path(dir.path().toStdString()) / "big";
    std::ofstream(big, std::ios::binary) << std::string(20, 'x');
    // Too big and unreadable are told apart: 20 bytes against a limit of 10 give an empty result,
    // while a missing file throws.
    EXPECT_FALSE(ReadInputFile(big, 10));
    EXPECT_THROW(ReadInputFile(big.string() + ".missing", 10), std::exception);
}

// ---- saving ---------------------------------------------------------------------------------

TEST(ReportExport, TheNameOrTheFilterChoosesTheFormat) {
    struct Row {
        const char* name;
        const char* typed;
        int filter;
        const char* saved;
        SaveFormat format;
    };
    // The filter is an index from 0 to 3; these rows use 0 for plain text, 1 for HTML and 3 for
    // JSON lines. It decides only when the typed name has no suffix that settles the format:
    // "/d/r.htm" stays HTML under filter 3. A suffix already typed is never replaced or doubled.
    const Row rows[] = {
        {"suffix_added_from_the_filter", "/d/report", 1, "/d/report.html", SaveFormat::Html},
        {"known_suffix_wins", "/d/report.rtf", 0, "/d/report.rtf", SaveFormat::Rtf},
        {"suffix_case_ignored", "/d/R.JSONL", 0, "/d/R.JSONL", SaveFormat::JsonLines},
        {"htm_is_html", "/d/r.htm", 3, "/d/r.htm", SaveFormat::Html},
        {"other_suffix_kept", "/d/r.log", 0, "/d/r.log", SaveFormat::PlainText},
        {"plain_text", "/d/r", 0, "/d/r.txt", SaveFormat::PlainText},
        {"json_lines", "/d/r", 3, "/d/r.jsonl", SaveFormat::JsonLines},
    };
    for (const Row& row : rows) {
        const auto [path, format] = ResolveSaveName(QString::fromUtf8(row.typed), row.filter);
        EXPECT_EQ(path, QString::fromUtf8(row.saved)) << row.name;
        EXPECT_EQ(format, row.format) << row.name;
    }
    EXPECT_EQ(SaveFilters().size(), 4);
}

// ---- the chart ------------------------------------------------------------------------------

TEST(SentenceLengthChart, BinsRunFromOneWordToTheLongestInRoundWidths) {
    using Bin = SentenceLengthChart::Bin;
    EXPECT_TRUE(SentenceLengthChart::BinsOf({}).empty());
    // The input pairs a length in words with its number of sentences. Lengths that do not occur,
    // here 1 and 3, still get a bin of zero, so the bins follow each other without gaps.
    EXPECT_EQ(SentenceLengthChart::BinsOf({{2, 3}, {4, 1}}),
              (std::vector<Bin>{{1, 1, 0}, {2, 2, 3}, {3, 3, 0}, {4, 4, 1}}));
    const std::vector<Bin> forty = SentenceLengthChart::BinsOf({{1, 1}, {40, 2}});
    ASSERT_EQ(forty.size(), 40u);
    EXPECT_EQ(forty.back(), (Bin{40, 40, 2}));
    // 41 to 80 words need bins of two; up to 200, of five; a 1000-word sentence, of fifty.
    const std::vector<Bin> two = SentenceLengthChart::BinsOf({{1, 1}, {2, 1}, {41, 5}});
    // With a width of two, 41 words need 21 bins, and the last one, 41 to 42, reaches past the
    // longest sentence to keep its full width.
    ASSERT_EQ(two.size(), 21u);
    EXPECT_EQ(two.front(), (Bin{1, 2, 2}));
    EXPECT_EQ(two.back(), (Bin{41, 42, 5}));
    const std::vector<Bin> wide = SentenceLengthChart::BinsOf({{7, 4}, {12, 1}, {1000, 1}});
    ASSERT_EQ(wide.size(), 20u);
    // The lengths 7 and 12 both fall between 1 and 50, so their counts add up: 4 + 1 = 5.
    EXPECT_EQ(wide.front(), (Bin{1, 50, 5}));
    EXPECT_EQ(wide.back(), (Bin{951, 1000, 1}));
    // However wide the bins are, no sentence may be lost or counted twice: 4 + 1 + 1 = 6.
    std::int64_t total = 0;
    for (const Bin& bin : wide) total += bin.sentences;
    EXPECT_EQ(total, 6);
    // A bin of a single length is labelled with one number, a wider one with its two ends joined
    // by an en dash.
    EXPECT_EQ(SentenceLengthChart::LabelOf({7, 7, 0}), QStringLiteral("7"));
    EXPECT_EQ(SentenceLengthChart::LabelOf({11, 20, 0}), QStringLiteral("11\u201320"));
}

}  // namespace
}  // namespace clausemill
