#pragma once

#include <string_view>
#include <vector>

namespace clausemill {

/// Runs clausemill-report with the arguments after the program name: reads the text and the
/// abbreviation list, writes the report to standard output, messages to standard error as
/// "clausemill-report: MESSAGE". Returns the exit code (see command_line.h).
int RunReportCommand(const std::vector<std::string_view>& arguments);

}  // namespace clausemill
