#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {
namespace {

using Action = CommandLine::Action;

struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    ColorMode color;
    std::optional<std::string> abbreviations;
    std::optional<std::string> input;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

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
};

class CommandLineTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTable, Reads) {
    const ParseCase& c = GetParam();
    const CommandLine command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.color, c.color);
    EXPECT_EQ(command.abbreviationFile, c.abbreviations);
    EXPECT_EQ(command.inputFile, c.input);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTable, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string_view message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

const UsageCase kUsageCases[] = {
    {"unknown_option", {"--colour=never"}, "unknown option '--colour=never'"},
    {"unknown_short_option", {"-x"}, "unknown option '-x'"},
    {"two_files", {"a", "-"}, "only one input file may be given ('a' and '-')"},
    {"bad_colour", {"--color=sometimes"},
     "invalid value 'sometimes' for --color: use auto, always or never"},
    {"abbreviations_without_file", {"f", "--abbreviations"},
     "option '--abbreviations' needs a file name"},
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, AreRefused) {
    const UsageCase& c = GetParam();
    try {
        ParseCommandLine(c.arguments);
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageErrors, ::testing::ValuesIn(kUsageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CommandLine, ColourOnlyWhereItIsWanted) {
    // mode, standard output a terminal, NO_COLOR, TERM
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, nullptr, "xterm-256color"));
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, "", "xterm"));  // empty NO_COLOR is unset
    EXPECT_TRUE(UseColor(ColorMode::Auto, true, nullptr, nullptr));
    EXPECT_FALSE(UseColor(ColorMode::Auto, false, nullptr, "xterm"));
    EXPECT_FALSE(UseColor(ColorMode::Auto, true, "1", "xterm"));
    EXPECT_FALSE(UseColor(ColorMode::Auto, true, nullptr, "dumb"));
    EXPECT_TRUE(UseColor(ColorMode::Always, false, "1", "dumb"));
    EXPECT_FALSE(UseColor(ColorMode::Never, true, nullptr, "xterm"));
}

}  // namespace
}  // namespace clausemill
