/*
 * Checks that ParseCommandLine turns argument lists into the right CommandLine or refuses them
 * with the exact UsageError message, that HelpText names the formats and options, and when
 * UseColor grants colour. Three tables of rows feed three parameterised tests, so a new case is
 * usually one more row; what the rows have no field for is checked in plain tests. The argument
 * lists hold no program name: their first element is already an option or a file. The tests share
 * only constant tables, so they can run in any order.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {
namespace {

using Action = CommandLine::Action;

// One accepted argument list and what must be read from it. The views in it point at string
// literals, which outlive every test. The minimum count and the gold file have no field here;
// TuningOptionsTakeTheirValues checks them.
struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    ColorMode color;
    // An empty optional, written {} in the rows, means that no file was named, which is different
    // from a file with an empty name.
    std::optional<std::string> abbreviations;
    std::optional<std::string> input;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row would be shown as the raw bytes of the struct instead of its
// name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// For colour the last option counts: never followed by always gives Always. Help ends the reading,
// since "--bogus" and the two files after it would otherwise be refused, and the input stays
// empty. A file given before --version is kept. Naming the same action twice is accepted, while
// two different ones are refused in kUsageCases.
const ParseCase kParseCases[] = {
    {"nothing_is_the_sample", {}, Action::Report, ColorMode::Auto, {}, {}},
    {"file", {"book.txt"}, Action::Report, ColorMode::Auto, {}, "book.txt"},
    {"dash_is_standard_input", {"-"}, Action::Report, ColorMode::Auto, {}, "-"},
    {"colour_modes", {"--color=never", "--color=always"}, Action::Report, ColorMode::Always, {}, {}},
    {"colour_auto", {"--color=auto", "f"}, Action::Report, ColorMode::Auto, {}, "f"},
    {"colour_without_value_is_always", {"--color=never", "--color"}, Action::Report,
     ColorMode::Always, {}, {}},
    {"abbreviations_two_words", {"--abbreviations", "a.txt", "f"}, Action::Report,
     ColorMode::Auto, "a.txt", "f"},
    {"abbreviations_with_equals", {"--abbreviations=a.txt"}, Action::Report, ColorMode::Auto,
     "a.txt", {}},
    {"abbreviation_file_may_start_with_dash", {"--abbreviations", "-x"}, Action::Report,
     ColorMode::Auto, "-x", {}},
    {"after_double_dash_a_file", {"--", "--color=never"}, Action::Report, ColorMode::Auto, {},
     "--color=never"},
    {"help_wins_over_what_follows", {"--help", "--bogus", "a", "b"}, Action::Help,
     ColorMode::Auto, {}, {}},
    {"short_help", {"-h"}, Action::Help, ColorMode::Auto, {}, {}},
    {"version", {"f", "--version"}, Action::Version, ColorMode::Auto, {}, "f"},
    {"list_abbreviations", {"--list-abbreviations", "--abbreviations", "a.txt"},
     Action::ListAbbreviations, ColorMode::Auto, "a.txt", {}},
    {"suggest_abbreviations", {"--suggest-abbreviations", "f"}, Action::SuggestAbbreviations,
     ColorMode::Auto, {}, "f"},
    {"compare", {"--compare", "g.txt", "f"}, Action::Compare, ColorMode::Auto, {}, "f"},
    {"one_action_twice", {"--list-abbreviations", "--list-abbreviations"},
     Action::ListAbbreviations, ColorMode::Auto, {}, {}},
};

// The count comes before the action it belongs to here, yet --min-count without that action is an
// error. Whether the two go together can therefore be decided only after the whole list is read.
// With no count given, the value is 2.
TEST(CommandLine, TuningOptionsTakeTheirValues) {
    CommandLine command = ParseCommandLine({"--min-count", "5", "--suggest-abbreviations"});
    EXPECT_EQ(command.action, Action::SuggestAbbreviations);
    EXPECT_EQ(command.minCount, 5);
    EXPECT_EQ(ParseCommandLine({"--suggest-abbreviations"}).minCount, 2);
    EXPECT_EQ(ParseCommandLine({"--suggest-abbreviations", "--min-count=1"}).minCount, 1);
    command = ParseCommandLine({"--compare=gold.txt", "-"});
    EXPECT_EQ(command.goldFile, "gold.txt");
    // A dash is accepted as GOLD while the text comes from a file; kUsageCases has the row where
    // both are dashes.
    EXPECT_EQ(ParseCommandLine({"--compare", "-", "f"}).goldFile, "-");
}

class CommandLineTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTable, Reads) {
    const ParseCase& c = GetParam();
    const CommandLine command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.color, c.color);
    EXPECT_EQ(command.abbreviationFile, c.abbreviations);
    EXPECT_EQ(command.inputFile, c.input);
}

// TEST_P bodies run only through an instantiation. The row name becomes the end of the test name,
// so within a table it must be unique and made of ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTable, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string_view> arguments;
    // The complete expected message, not a part of it.
    std::string_view message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// A message about two actions names them in the order given, hence a row for each order. In the
// quoted arguments a control character becomes U+2400 plus its code: ESC, 0x1b, is shown as U+241B
// and a line feed, 0x0a, as U+240A. The lone byte 0x9b is not UTF-8 and becomes U+FFFD; its
// literal is split before "31m" because the hex escape would otherwise take in the digits 3 and 1.
const UsageCase kUsageCases[] = {
    {"unknown_option", {"--colour=never"}, "unknown option '--colour=never'"},
    {"unknown_short_option", {"-x"}, "unknown option '-x'"},
    {"two_files", {"a", "-"}, "only one input file may be given ('a' and '-')"},
    {"bad_colour", {"--color=sometimes"},
     "invalid value 'sometimes' for --color: use auto, always or never"},
    {"abbreviations_without_file", {"f", "--abbreviations"},
     "option '--abbreviations' needs a file name"},
    {"bad_format", {"--format=xml"},
     "invalid value 'xml' for --format: use report, jsonl, tsv, sentences, html, rtf or stats"},
    {"format_without_value", {"--format"},
     "option '--format' needs a value: report, jsonl, tsv, sentences, html, rtf or stats"},
    {"empty_format", {"--format="},
     "invalid value '' for --format: use report, jsonl, tsv, sentences, html, rtf or stats"},
    {"min_count_not_a_number", {"--suggest-abbreviations", "--min-count", "two"},
     "invalid value 'two' for --min-count: use a whole number of 1 or more"},
    {"min_count_zero", {"--suggest-abbreviations", "--min-count=0"},
     "invalid value '0' for --min-count: use a whole number of 1 or more"},
    {"min_count_alone", {"--min-count=3", "f"}, "--min-count goes with --suggest-abbreviations"},
    // Two actions in place of the report: neither wins, in either order and form.
    {"suggest_and_compare", {"--suggest-abbreviations", "--compare", "g"},
     "--suggest-abbreviations and --compare cannot be given together"},
    {"compare_and_suggest", {"--compare=g", "f", "--suggest-abbreviations"},
     "--compare and --suggest-abbreviations cannot be given together"},
    {"compare_and_list", {"--compare", "g", "--list-abbreviations"},
     "--compare and --list-abbreviations cannot be given together"},
    {"list_and_compare", {"--list-abbreviations", "--compare=g"},
     "--list-abbreviations and --compare cannot be given together"},
    {"list_and_suggest", {"--list-abbreviations", "--suggest-abbreviations"},
     "--list-abbreviations and --suggest-abbreviations cannot be given together"},
    {"suggest_and_list", {"--suggest-abbreviations", "--min-count=3", "--list-abbreviations"},
     "--suggest-abbreviations and --list-abbreviations cannot be given together"},
    {"two_golds", {"--compare", "g", "--compare=h"}, "only one GOLD may be given ('g' and 'h')"},
    {"compare_without_gold", {"--compare"}, "option '--compare' needs a file name"},
    {"gold_and_text_both_standard_input", {"--compare", "-", "-"},
     "standard input cannot be both the text and GOLD: give FILE"},
    // Quoted arguments are shown by the display rule: no escape sequence, no second line.
    {"hostile_unknown_option", {"--x\x1b]0;PWNED\x07\x1b[2J\nclausemill-report: fake"},
     "unknown option '--x\u241b]0;PWNED\u2407\u241b[2J\u240aclausemill-report: fake'"},
    {"hostile_two_files", {"a\u202e\r", "b\nc"},
     "only one input file may be given ('a\ufffd\u240d' and 'b\u240ac')"},
    {"hostile_format_value", {"--format=\x9b" "31m"},
     "invalid value '\ufffd31m' for --format: use report, jsonl, tsv, sentences, html, rtf or "
     "stats"},
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefused) {
    const UsageCase& c = GetParam();
    try {
        ParseCommandLine(c.arguments);
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and GoogleTest reports it as a failure.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        // The expected side is a string_view, so the characters are compared and not pointers.
        EXPECT_EQ(error.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageErrors, ::testing::ValuesIn(kUsageCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct FormatCase {
    const char* name;
    std::vector<std::string_view> arguments;
    OutputFormat format;
    std::optional<std::string> abbreviations;
    bool builtin;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// The later of two formats counts: html, then rtf, gives Rtf. The built-in list and an
// abbreviation file replace each other in the same way: "--abbreviations a" followed by
// --builtin-abbreviations leaves no file and the flag set, and the reverse order leaves file "a"
// and the flag clear.
const FormatCase kFormatCases[] = {
    {"default_is_the_report", {"f"}, OutputFormat::Report, {}, false},
    {"with_equals", {"--format=jsonl"}, OutputFormat::JsonLines, {}, false},
    {"two_words", {"--format", "tsv", "f"}, OutputFormat::Tsv, {}, false},
    {"later_wins", {"--format=html", "--format", "rtf"}, OutputFormat::Rtf, {}, false},
    {"every_name", {"--format=sentences"}, OutputFormat::Sentences, {}, false},
    {"stats", {"--format=stats"}, OutputFormat::Stats, {}, false},
    {"builtin_list", {"--builtin-abbreviations"}, OutputFormat::Report, {}, true},
    {"file_after_builtin_wins", {"--builtin-abbreviations", "--abbreviations=a"},
     OutputFormat::Report, "a", false},
    {"builtin_after_file_wins", {"--abbreviations", "a", "--builtin-abbreviations"},
     OutputFormat::Report, {}, true},
};

class FormatOptions : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatOptions, Read) {
    const FormatCase& c = GetParam();
    const CommandLine command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.format, c.format);
    EXPECT_EQ(command.abbreviationFile, c.abbreviations);
    EXPECT_EQ(command.builtinAbbreviations, c.builtin);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, FormatOptions, ::testing::ValuesIn(kFormatCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommandLine, HelpListsEveryFormatAndOption) {
    const std::string help = HelpText();
    for (const std::string_view name : OutputFormatNames) {
        // The two spaces before the name and the one after it match an entry of an indented list,
        // not a mention within a sentence or inside a longer word.
        EXPECT_NE(help.find("  " + std::string(name) + " "), std::string::npos) << name;
    }
    // Unlike the formats, which come from OutputFormatNames, these spellings are kept by hand, so
    // a new option is checked only once it is added here.
    for (const char* option : {"--format=FORMAT", "--builtin-abbreviations",
                               "--list-abbreviations", "--color[=WHEN]",
                               "--suggest-abbreviations", "--min-count N", "--compare GOLD"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    std::size_t lineStart = 0;
    while (lineStart < help.size()) {
        const std::size_t end = help.find('\n', lineStart);
        // The width is counted in bytes without the line break: a line of 93 passes and one of 94
        // fails.
        EXPECT_LE(end - lineStart, 93u) << help.substr(lineStart, end - lineStart);
        lineStart = end + 1;
    }
}

// Auto gives colour only if nothing speaks against it: output that is not a terminal, a NO_COLOR
// that is not empty, or a TERM of "dumb" each turns it off alone. A TERM that is not set does not.
TEST(CommandLine, ColourOnlyWhereItIsWanted) {
    // mode, standard output a terminal, NO_COLOR, TERM
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, nullptr, "xterm-256color"));
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, "", "xterm"));  // empty NO_COLOR is unset
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, nullptr, nullptr));
    EXPECT_FALSE(UseColor(ColorMode::Auto, false, nullptr, "xterm"));
    EXPECT_FALSE(UseColor(ColorMode::Auto, true, "1", "xterm"));
    EXPECT_FALSE(UseColor(ColorMode::Auto, true, nullptr, "dumb"));
    // All three objections at once do not overrule Always, and in the next line a willing terminal
    // does not overrule Never.
    EXPECT_TRUE(UseColor(ColorMode::Always, false, "1", "dumb"));
    EXPECT_FALSE(UseColor(ColorMode::Never, true, nullptr, "xterm"));
}

}  // namespace
}  // namespace clausemill
