// clausemill-report: the parse run's report in a terminal, a pipe or a file.

#include <malloc.h>

#include <string_view>
#include <vector>

#include "cli/report_command.h"

int main(int argc, char** argv) {
    // One heap for all threads: each thread's own would reserve 64 MiB of address space (a
    // gigabyte on a machine of 16 cores), and the pieces' buffers are few, large and reused.
    mallopt(M_ARENA_MAX, 1);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return clausemill::RunReportCommand(arguments);
}
