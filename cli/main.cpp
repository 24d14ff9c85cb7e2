// clausemill-report: the parse run's report in a terminal, a pipe or a file.

#include <string_view>
#include <vector>

#include "cli/report_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return clausemill::RunReportCommand(arguments);
}
