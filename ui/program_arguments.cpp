/*
 * Sorts the command line into opening the window, answering help or version, or a usage error.
 * Both readers recognise help and version through optionAction: EarlyAction merely looks for these
 * two, while ReadProgramArguments walks the arguments once and also steps over Qt's options, whose
 * lengths come from the tables here. The walk ends at the first help, version or error, so
 * whatever follows is not looked at.
 */
#include "ui/program_arguments.h"

#include "report/display_rule.h"

namespace clausemill {

namespace {

// Qt's own options, which QApplication takes out of the arguments (those from -display on
// only on X11), and whether each takes the next argument as its value. Qt takes them with one
// dash or two; -style, -stylesheet and -qmljsdebugger also as "-style=VALUE".
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},      {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true}, {"session", true},           {"style", true},
    {"stylesheet", true},  {"reverse", false},           {"widgetcount", false},
    {"testability", false},
    {"display", true},     {"geometry", true},           {"title", true},
    {"icon", true},        {"name", true},               {"visual", true},
    {"nograb", false},     {"dograb", false},
};
// The "=" belongs to each prefix, so "-style=fusion" is one argument long, while "-platform=xcb"
// matches neither table and is reported as unknown.
constexpr std::string_view kQtValueOptions[] = {"style=", "stylesheet=", "qmljsdebugger="};

// The option's name without its one or two dashes.
std::string_view bareName(std::string_view argument) {
    // The argument must not be empty, as remove_prefix(1) on an empty view is undefined;
    // ReadProgramArguments has checked for a leading dash and at least one more character.
    argument.remove_prefix(1);
    if (argument.starts_with('-')) argument.remove_prefix(1);
    return argument;
}

// How many arguments, from argument on, are one Qt option (1 or 2); 0 when it is none.
int qtOptionLength(std::string_view argument) {
    const std::string_view name = bareName(argument);
    for (const std::string_view prefix : kQtValueOptions) {
        if (name.starts_with(prefix)) return 1;
    }
    for (const QtOption& option : kQtOptions) {
        if (name == option.name) return option.takesValue ? 2 : 1;
    }
    return 0;
}

// Window stands for "neither of the two" here. The match is exact: "-help" with one dash is not
// help, and goes on to the Qt tables.
ProgramArguments::Action optionAction(std::string_view argument) {
    if (argument == "--help" || argument == "-h") return ProgramArguments::Action::Help;
    if (argument == "--version") return ProgramArguments::Action::Version;
    return ProgramArguments::Action::Window;
}

}  // namespace

ProgramArguments::Action EarlyAction(const std::vector<std::string_view>& arguments) {
    for (const std::string_view argument : arguments) {
        if (argument == "--") break;
        const ProgramArguments::Action action = optionAction(argument);
        if (action != ProgramArguments::Action::Window) return action;
    }
    return ProgramArguments::Action::Window;
}

ProgramArguments ReadProgramArguments(const std::vector<std::string_view>& arguments) {
    ProgramArguments read;
    bool filesOnly = false;
    auto fail = [&read](std::string message) {
        read.action = ProgramArguments::Action::UsageError;
        read.error = std::move(message);
        return read;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!filesOnly && argument == "--") {
            filesOnly = true;
            continue;
        }
        // A lone "-" and an empty argument fail this test and are taken as file names.
        if (!filesOnly && argument.size() > 1 && argument.front() == '-') {
            const ProgramArguments::Action action = optionAction(argument);
            if (action != ProgramArguments::Action::Window) {
                read.action = action;
                return read;
            }
            const int qtLength = qtOptionLength(argument);
            if (qtLength == 0) return fail("unknown option '" + DisplayText(argument) + "'");
            // The ++i steps onto the value and the loop's own increment past it: for "-style",
            // "fusion", "a.txt", i goes 0, 1, 2 and a.txt becomes the file. With "-style" alone,
            // ++i reaches the size, 1, and the value is missing. The message still names the
            // option, since argument was bound before the step.
            if (qtLength == 2 && ++i == arguments.size()) {
                return fail("option '" + DisplayText(argument) + "' needs a value");
            }
            continue;
        }
        // The limit holds after "--" too, where a second "--" counts as a file name.
        if (read.file) return fail("only one file can be opened");
        read.file = std::string(argument);
    }
    return read;
}

std::string ProgramHelp() {
    return "Usage: clausemill [OPTION]... [FILE]\n"
           "Opens the Clausemill window, which splits English text into paragraphs,\n"
           "sentences, words and delimiters and shows them as a numbered, colour-coded\n"
           "report. FILE is loaded into the input pane as \"Select a file to parse\" loads it.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's own options, such as -platform or -style, are accepted too.\n"
           "The report for a terminal, a pipe or a file: clausemill-report --help\n";
}

// CLAUSEMILL_VERSION has to be a string literal, because adjacent literals are joined at compile
// time.
std::string ProgramVersion() { return "clausemill " CLAUSEMILL_VERSION "\n"; }

}  // namespace clausemill
