/*
 * Turns the argument list into a CommandLine in one left-to-right pass, and builds the help and
 * version strings as return values. ParseCommandLine picks a branch for each argument and hands
 * values to small helpers that convert them or store them in the one CommandLine being filled. A
 * helper that meets a bad value or a conflict throws UsageError, so a caller gets a complete
 * result or none. Rules that depend on several options together are tested after the loop, which
 * makes them independent of argument order. UseColor is a separate later step: it combines the
 * parsed color mode with terminal facts that its caller supplies.
 */
#include "cli/command_line.h"

#include <charconv>
#include <cstring>

#include "report/display_rule.h"

namespace clausemill {

namespace {

// These names carry no "=", because each is used twice: compared whole for the bare form, and
// passed to valueAfterEquals for the form with a value.
constexpr std::string_view ColorOption = "--color";
constexpr std::string_view FormatOption = "--format";
constexpr std::string_view AbbreviationsOption = "--abbreviations";
constexpr std::string_view EncodingOption = "--encoding";
constexpr std::string_view MinCountOption = "--min-count";
constexpr std::string_view CompareOption = "--compare";

/// The value of "--name=value", or nullopt when argument is not of that form.
std::optional<std::string_view> valueAfterEquals(std::string_view argument, std::string_view name) {
    // The size must be strictly greater so that argument[name.size()] exists. Testing for '='
    // there keeps a longer word such as "--formats=x" from matching "--format".
    if (argument.size() > name.size() && argument.starts_with(name) &&
        argument[name.size()] == '=') {
        // For "--format=tsv" the name has 8 characters, so the value starts at index 9.
        // "--format=" gives an empty value rather than nullopt, and the caller's converter or
        // setter then deals with it. The view points into the argument's own storage.
        return argument.substr(name.size() + 1);
    }
    return std::nullopt;
}

/// An argument as a message quotes it.
std::string quoted(std::string_view argument) { return "'" + DisplayText(argument) + "'"; }

// The match is exact and case-sensitive, so "Always" and the empty value of "--color=" are both
// refused.
ColorMode colorModeNamed(std::string_view value) {
    if (value == "auto") return ColorMode::Auto;
    if (value == "always") return ColorMode::Always;
    if (value == "never") return ColorMode::Never;
    throw UsageError("invalid value " + quoted(value) +
                     " for --color: use auto, always or never");
}

/// "a, b or c" of names.
template <typename Names>
std::string choicesOf(const Names& names) {
    std::string choices;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The separator goes before every name but the first, and the last one gets " or ". With
        // three names, k = 1 adds ", " and k = 2 adds " or "; with two names the only separator is
        // " or ".
        if (k > 0) choices += k + 1 == names.size() ? " or " : ", ";
        choices += names[k];
    }
    return choices;
}

TextEncoding encodingNamed(std::string_view value) {
    // The condition tests whether the lookup found an entry, not which one, so an enumerator equal
    // to zero is still accepted.
    if (const std::optional<TextEncoding> encoding = TextEncodingNamed(value)) return *encoding;
    throw UsageError("invalid value " + quoted(value) + " for --encoding: use " +
                     choicesOf(TextEncodingNames));
}

// Shared by the messages for a missing and for an unknown format, so both list the same names.
std::string formatChoices() { return choicesOf(OutputFormatNames); }

OutputFormat formatNamed(std::string_view value) {
    if (const std::optional<OutputFormat> format = OutputFormatNamed(value)) return *format;
    throw UsageError("invalid value " + quoted(value) + " for --format: use " + formatChoices());
}

// A second file is refused even when it repeats the first path, and "-" counts as a file like any
// other. The path is copied, so the result doesn't depend on the argument views staying alive.
void setInputFile(CommandLine& command, std::string_view path) {
    if (command.inputFile) {
        throw UsageError("only one input file may be given (" + quoted(*command.inputFile) +
                         " and " + quoted(path) + ")");
    }
    command.inputFile = std::string(path);
}

// Clearing the flag here, as the --builtin-abbreviations branch clears the file, keeps at most one
// of the two sources set and lets the later option win.
void setAbbreviationFile(CommandLine& command, std::string_view path) {
    command.abbreviationFile = std::string(path);
    command.builtinAbbreviations = false;
}

std::int64_t minCountOf(std::string_view value) {
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    // Three tests are needed: the error code catches "", "abc" and numbers too large for 64 bits;
    // the end pointer catches trailing text, as in "12x", where parsing stops at the x; the range
    // test catches "0" and "-3", which parse without error.
    if (error != std::errc() || end != value.data() + value.size() || count < 1) {
        throw UsageError("invalid value " + quoted(value) +
                         " for --min-count: use a whole number of 1 or more");
    }
    return count;
}

/// The option that asks for an action other than the report.
std::string_view optionOf(CommandLine::Action action) {
    // The names returned here go into setAction's conflict message and must match the spellings
    // ParseCommandLine accepts. Report, Help and Version give an empty view; setAction isn't
    // called with them.
    switch (action) {
        case CommandLine::Action::ListAbbreviations:
            return "--list-abbreviations";
        case CommandLine::Action::SuggestAbbreviations:
            return "--suggest-abbreviations";
        case CommandLine::Action::Compare:
            return CompareOption;
        default:
            return {};
    }
}

/// The actions that take the place of the report, one at a time: a second one is refused
/// rather than either winning, and so is a second GOLD.
void setAction(CommandLine& command, CommandLine::Action action) {
    // Giving the same action twice passes, so a repeated --list-abbreviations does no harm, while
    // --list-abbreviations followed by --compare throws.
    if (command.action != CommandLine::Action::Report && command.action != action) {
        throw UsageError(std::string(optionOf(command.action)) + " and " +
                         std::string(optionOf(action)) + " cannot be given together");
    }
    command.action = action;
}

void setGoldFile(CommandLine& command, std::string_view path) {
    // Claiming the action first means a clash with another action is reported before a second GOLD
    // is. It also ties the two fields together: once parsing is past this function, action Compare
    // implies that goldFile has a value.
    setAction(command, CommandLine::Action::Compare);
    if (command.goldFile) {
        throw UsageError("only one GOLD may be given (" + quoted(*command.goldFile) + " and " +
                         quoted(path) + ")");
    }
    command.goldFile = std::string(path);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine command;
    bool optionsEnded = false;
    // Needed because the default minCount is 2: an explicit "--min-count 2" could not be told from
    // no option at all by looking at the value.
    bool minCountGiven = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string_view argument = arguments[k];
        // The value of an option given as two words: the next argument, whatever it is.
        auto nextValue = [&](std::string_view what) {
            // The argument was copied into its own view before k can move, so the message names
            // the option. It needs no quoted() call, since this is reached only after an exact
            // match with a known option.
            if (k + 1 == arguments.size()) {
                throw UsageError("option '" + std::string(argument) + "' needs " +
                                 std::string(what));
            }
            // Advancing the loop's own k consumes the value, so the next round doesn't read it as
            // an argument again. In "--compare --help", "--help" becomes the GOLD path.
            return arguments[++k];
        };
        // This test comes first so that nothing after "--" is read as an option. A lone "-" needs
        // its own exemption because it starts with a dash, and an empty argument also lands here
        // as a path.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            setInputFile(command, argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Set directly rather than through setAction, so help replaces an action chosen
            // earlier instead of clashing with it. Returning at once also skips the checks after
            // the loop: "--min-count 3 --help" shows help. An error in an earlier argument has
            // already thrown by then.
            command.action = CommandLine::Action::Help;
            return command;
        } else if (argument == "--version") {
            command.action = CommandLine::Action::Version;
            return command;
        } else if (argument == ColorOption) {
            // The bare form takes no following word: in "--color never", "never" becomes the input
            // file.
            command.color = ColorMode::Always;  // as GNU tools take a bare --color
        } else if (const auto color = valueAfterEquals(argument, ColorOption)) {
            command.color = colorModeNamed(*color);
        } else if (argument == FormatOption) {
            command.format = formatNamed(nextValue("a value: " + formatChoices()));
        } else if (const auto format = valueAfterEquals(argument, FormatOption)) {
            command.format = formatNamed(*format);
        } else if (argument == EncodingOption) {
            command.encoding = encodingNamed(nextValue("a value: " + choicesOf(TextEncodingNames)));
        } else if (const auto encoding = valueAfterEquals(argument, EncodingOption)) {
            command.encoding = encodingNamed(*encoding);
        } else if (argument == AbbreviationsOption) {
            setAbbreviationFile(command, nextValue("a file name"));
        } else if (const auto file = valueAfterEquals(argument, AbbreviationsOption)) {
            setAbbreviationFile(command, *file);
        } else if (argument == "--builtin-abbreviations") {
            command.builtinAbbreviations = true;
            command.abbreviationFile.reset();
        } else if (argument == "--list-abbreviations") {
            setAction(command, CommandLine::Action::ListAbbreviations);
        } else if (argument == "--suggest-abbreviations") {
            setAction(command, CommandLine::Action::SuggestAbbreviations);
        } else if (argument == MinCountOption) {
            command.minCount = minCountOf(nextValue("a number"));
            minCountGiven = true;
        } else if (const auto count = valueAfterEquals(argument, MinCountOption)) {
            command.minCount = minCountOf(*count);
            minCountGiven = true;
        } else if (argument == CompareOption) {
            setGoldFile(command, nextValue("a file name"));
        } else if (const auto gold = valueAfterEquals(argument, CompareOption)) {
            setGoldFile(command, *gold);
        } else {
            // Reached by anything with a leading dash that no branch took, including a value on an
            // option that has none, such as "--help=x". A file whose name starts with a dash must
            // therefore follow "--" or be written with a directory, as in "./-notes".
            throw UsageError("unknown option " + quoted(argument));
        }
    }
    // Tested after the loop so that --min-count may come before or after --suggest-abbreviations.
    if (minCountGiven && command.action != CommandLine::Action::SuggestAbbreviations) {
        throw UsageError("--min-count goes with --suggest-abbreviations");
    }
    // Dereferencing goldFile relies on setGoldFile having set it together with the action. A
    // missing input file is refused like "-", because it can also mean standard input, and one
    // stream can't supply both texts.
    if (command.action == CommandLine::Action::Compare && *command.goldFile == "-" &&
        (!command.inputFile || *command.inputFile == "-")) {
        throw UsageError("standard input cannot be both the text and GOLD: give FILE");
    }
    return command;
}

// An explicit mode decides before the environment is looked at, so Always gives color even with
// NO_COLOR set or output going to a file.
bool UseColor(ColorMode mode, bool outputIsTerminal, const char* noColor, const char* term) {
    switch (mode) {
        case ColorMode::Always:
            return true;
        case ColorMode::Never:
            return false;
        case ColorMode::Auto:
            break;
    }
    // The null test must precede the read of the first character. Any non-empty value counts as
    // set, even "0".
    const bool noColorSet = noColor != nullptr && noColor[0] != '\0';
    // Only the exact word "dumb" counts, and an unset TERM doesn't turn color off.
    const bool dumbTerminal = term != nullptr && std::strcmp(term, "dumb") == 0;
    return outputIsTerminal && !noColorSet && !dumbTerminal;
}

namespace {

/// The formats' lines of --help: each name and its help, from the table of formats.
std::string formatHelp() {
    constexpr std::size_t kNameColumn = 26;
    constexpr std::size_t kHelpColumn = 37;
    std::string lines;
    for (const OutputFormatInfo& info : OutputFormats) {
        lines.append(kNameColumn, ' ').append(info.name);
        // Pads the name so the help starts at column 37: a 5-letter name gets 37 - 26 - 5 = 6
        // spaces. A name may have at most 11 characters, since the subtraction is unsigned and
        // would wrap to a huge count beyond that.
        lines.append(kHelpColumn - kNameColumn - info.name.size(), ' ');
        for (const char c : info.help) {
            lines.push_back(c);
            // Indents the continuation lines of a multi-line help entry to the same column as its
            // first line.
            if (c == '\n') lines.append(kHelpColumn, ' ');
        }
        lines.push_back('\n');
    }
    return lines;
}

}  // namespace

std::string HelpText() {
    // The raw literal is split in two so the format table's lines can be inserted; line breaks and
    // spaces inside it are output as typed, and the text must not contain a closing parenthesis
    // followed by a double quote. Figures such as "default 2" are plain text here, so a change to
    // CommandLine's minCount has to be repeated by hand.
    return R"(Usage: clausemill-report [--abbreviations FILE] [--color=WHEN] [FILE|-]
       clausemill-report [--format=FORMAT] [--encoding=ENCODING] [OPTION]... [FILE|-]
       clausemill-report --list-abbreviations [--abbreviations FILE|--builtin-abbreviations]
       clausemill-report --suggest-abbreviations [--min-count N] [OPTION]... [FILE|-]
       clausemill-report --compare GOLD [OPTION]... [FILE|-]
Writes the numbered, colour-coded report of an English text to standard output: every
paragraph and sentence by number, every word on a line of its own with the delimiters that
follow it. Known abbreviations ("Mr.", "e.g.", "U.S.") do not end a sentence. Other formats
give the same parse as data, as sentences, as a document or as figures.

  FILE                  the text to parse: a file, a FIFO or a device such as /dev/stdin;
                        - reads standard input; without FILE, standard input when it is not
                        a terminal, else the sample text
  --format=FORMAT       what to write (also --format FORMAT):
)" + formatHelp() + R"(                        start, end: code points of the input as decoded, end exclusive
  --encoding=ENCODING   how the text's bytes are read (also --encoding ENCODING):
                          auto          (the default) UTF-16 with a byte-order mark; else
                                        UTF-8 when all of the text is UTF-8, else
                                        Windows-1252; see below for pipes
                          utf-8         bytes that are not UTF-8 are read as U+FFFD
                          windows-1252, utf-16le, utf-16be
  --abbreviations FILE  the abbreviation list, one entry per line; without it, Abbrev1.txt in
                        the working directory when there is one, else the 27 built-in entries
  --builtin-abbreviations  the 27 built-in entries, even when there is an Abbrev1.txt
  --list-abbreviations  write the list in use, sorted, one entry a line, and exit
  --suggest-abbreviations  instead of the report, the entries the list lacks for this text,
                        best first, as tab-separated values with a header: entry score count
                        next_lower_or_digit without_period ends_removed example
  --min-count N         the fewest occurrences a suggestion needs (default 2)
  --compare GOLD        instead of the report, score the sentence ends against GOLD, the same
                        text with one sentence a line (a blank line between paragraphs,
                        optional): key: value lines, then each missed or extra end with its
                        offset and context; exit 1 when GOLD is not the same text
  --color[=WHEN]        colour of the report: auto (the default): only when standard output
                        is a terminal, NO_COLOR is unset or empty and TERM is not dumb;
                        always (also a bare --color); never
  -h, --help            show this help and exit
  --version             show the version and exit

Control characters of the text are shown as symbols, never sent to the terminal (in jsonl
and tsv they are escapes). The text ends at its first NUL (a warning says where). A file is
read once, by all threads; a pipe is read and reported as it comes, so a text of any size
takes about the same memory (but --suggest-abbreviations and --compare hold it). A pipe
cannot be read twice: in auto, its encoding is chosen on the first 1 MiB after its first
byte that is not ASCII, and a later byte that is not UTF-8 is read as U+FFFD, with a warning;
--encoding settles it outright.
Exit status: 0 success, 1 a file could not be read or changed while it was read (or the
report not written, or a stretch of over 2 GiB without a line break cannot be parsed), 2 a
usage error (an unknown option, a missing value, more than one file, or two of
--list-abbreviations, --suggest-abbreviations and --compare).
)";
}

// The version macro must expand to a string literal, because it is joined to its neighbours by
// literal concatenation. ProgramName is a string_view, so it is made a string before the + can
// append to it.
std::string VersionText() { return std::string(ProgramName) + " " CLAUSEMILL_VERSION "\n"; }

}  // namespace clausemill
