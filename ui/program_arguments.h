#pragma once
// What `clausemill` is asked to do by its command line: open its window, on a file or not,
// or only answer --help or --version in the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

struct ProgramArguments {
    enum class Action { Window, Help, Version, UsageError };
    Action action = Action::Window;
    /// The file to load into the input pane, as given.
    std::optional<std::string> file;
    /// For UsageError: what was wrong, without the program's name.
    std::string error;
};

/// Whether the arguments (after the program's name) ask for --help or --version before any
/// "--": answered before Qt starts, so it needs no display.
ProgramArguments::Action EarlyAction(const std::vector<std::string_view>& arguments);

/// Reads the arguments: our options, Qt's own (-platform NAME, -style NAME, ...; skipped with
/// their values), at most one FILE; after "--" every argument is a file. Read before Qt starts,
/// so that a bad argument is told without a display, and again on what Qt leaves.
ProgramArguments ReadProgramArguments(const std::vector<std::string_view>& arguments);

/// The --help text and the --version line, each ending in "\n".
std::string ProgramHelp();
std::string ProgramVersion();

}  // namespace clausemill
