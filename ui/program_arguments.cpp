#include "ui/program_arguments.h"

#include "report/display_rule.h"

namespace clausemill {

namespace {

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
    for (const std::string_view argument : arguments) {
        if (!filesOnly && argument == "--") {
            filesOnly = true;
            continue;
        }
        if (!filesOnly && argument.size() > 1 && argument.front() == '-') {
            const ProgramArguments::Action action = optionAction(argument);
            if (action == ProgramArguments::Action::Window) {
                return fail("unknown option '" + DisplayText(argument) + "'");
            }
            read.action = action;
            return read;
        }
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

std::string ProgramVersion() { return "clausemill " CLAUSEMILL_VERSION "\n"; }

}  // namespace clausemill
