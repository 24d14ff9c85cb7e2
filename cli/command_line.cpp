#include "cli/command_line.h"

#include <cstring>

namespace clausemill {

namespace {

constexpr std::string_view ColorOption = "--color";
constexpr std::string_view AbbreviationsOption = "--abbreviations";

ColorMode colorModeNamed(std::string_view value) {
    if (value == "auto") return ColorMode::Auto;
    if (value == "always") return ColorMode::Always;
    if (value == "never") return ColorMode::Never;
    throw UsageError("invalid value '" + std::string(value) +
                     "' for --color: use auto, always or never");
}

void setInputFile(CommandLine& command, std::string_view path) {
    if (command.inputFile) {
        throw UsageError("only one input file may be given ('" + *command.inputFile +
                         "' and '" + std::string(path) + "')");
    }
    command.inputFile = std::string(path);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine command;
    bool optionsEnded = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string_view argument = arguments[k];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            setInputFile(command, argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            command.action = CommandLine::Action::Help;
            return command;
        } else if (argument == "--version") {
            command.action = CommandLine::Action::Version;
            return command;
        } else if (argument.starts_with(ColorOption) && argument.size() > ColorOption.size() &&
                   argument[ColorOption.size()] == '=') {
            command.color = colorModeNamed(argument.substr(ColorOption.size() + 1));
        } else if (argument == ColorOption) {
            throw UsageError("option '--color' needs a value: --color=auto, always or never");
        } else if (argument == AbbreviationsOption) {
            if (k + 1 == arguments.size()) {
                throw UsageError("option '--abbreviations' needs a file name");
            }
            command.abbreviationFile = std::string(arguments[++k]);
        } else if (argument.starts_with(AbbreviationsOption) &&
                   argument.size() > AbbreviationsOption.size() &&
                   argument[AbbreviationsOption.size()] == '=') {
            command.abbreviationFile =
                std::string(argument.substr(AbbreviationsOption.size() + 1));
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    return command;
}

bool UseColor(ColorMode mode, bool outputIsTerminal, const char* noColor, const char* term) {
    switch (mode) {
        case ColorMode::Always:
            return true;
        case ColorMode::Never:
            return false;
        case ColorMode::Auto:
            break;
    }
    const bool noColorSet = noColor != nullptr && noColor[0] != '\0';
    const bool dumbTerminal = term != nullptr && std::strcmp(term, "dumb") == 0;
    return outputIsTerminal && !noColorSet && !dumbTerminal;
}

std::string HelpText() {
    return R"(Usage: clausemill-report [--abbreviations FILE] [--color=WHEN] [FILE|-]

Writes the numbered, colour-coded report of an English text to standard output: every
paragraph and sentence by number, every word on a line of its own with the delimiters that
follow it. Known abbreviations ("Mr.", "e.g.", "U.S.") do not end a sentence.

  FILE                  the text to parse (UTF-8, UTF-16 with a byte-order mark, or
                        Windows-1252); - reads standard input; without FILE, the sample text
  --abbreviations FILE  the abbreviation list, one entry per line; without it, Abbrev1.txt in
                        the working directory when there is one, else the 27 built-in entries
  --color=WHEN          auto (the default): colour only when standard output is a terminal,
                        NO_COLOR is unset or empty and TERM is not dumb; always; never
  -h, --help            show this help and exit
  --version             show the version and exit

Control characters of the text are shown as symbols, never sent to the terminal.

Exit status: 0 success, 1 a file could not be read (or the report not written), 2 a usage
error (an unknown option, a missing value, more than one file).
)";
}

std::string VersionText() { return std::string(ProgramName) + " " CLAUSEMILL_VERSION "\n"; }

}  // namespace clausemill
