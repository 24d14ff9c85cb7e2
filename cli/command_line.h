#pragma once
// What clausemill-report is asked to do, read from its arguments; and the texts it shows.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/text_decoder.h"
#include "report/rendering.h"

namespace clausemill {

enum class ColorMode { Auto, Always, Never };

/// Exit codes of clausemill-report.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFileError = 1;   // a file could not be read (or the report written)
inline constexpr int ExitUsageError = 2;  // an unknown option, a missing value, two files

struct CommandLine {
    enum class Action { Report, Help, Version, ListAbbreviations, SuggestAbbreviations, Compare };
    Action action = Action::Report;
    OutputFormat format = OutputFormat::Report;
    ColorMode color = ColorMode::Auto;  // the report format only
    /// The abbreviation list: the file's lines, the built-in entries, or (neither set) the
    /// list a session starts with. The later of the two options wins.
    std::optional<std::string> abbreviationFile;
    bool builtinAbbreviations = false;
    /// The text to parse: a path, "-" for standard input, or none: standard input when it is
    /// not a terminal, else the sample text.
    std::optional<std::string> inputFile;
    /// How the text's bytes are read (the abbreviation list's always in auto).
    TextEncoding encoding = TextEncoding::Auto;
    /// --suggest-abbreviations: the fewest occurrences a candidate needs.
    std::int64_t minCount = 2;
    /// --compare GOLD: the gold segmentation, a path or "-" for standard input.
    std::optional<std::string> goldFile;
};

/// Raised for arguments that do not fit the usage; what() is the message without the program
/// name. Arguments it quotes are shown by the display rule, so a hostile file name or option
/// can neither drive the terminal nor fake a second line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program name, in order: --help or --version ends the reading
/// there, so "--help --bogus" shows the help. After "--" every argument is a file. A later
/// --format, --color or --encoding replaces an earlier one. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

/// Whether the report is coloured: always, never, or with auto only when standard output is a
/// terminal, NO_COLOR is unset or empty, and TERM is not "dumb". A null pointer is an unset
/// variable.
bool UseColor(ColorMode mode, bool outputIsTerminal, const char* noColor, const char* term);

inline constexpr std::string_view ProgramName = "clausemill-report";

/// The --help text and the --version line, each ending in "\n".
std::string HelpText();
std::string VersionText();

}  // namespace clausemill
