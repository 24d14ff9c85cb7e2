// clausemill-report: the parse run's report in a terminal, a pipe or a file.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "cli/report_command.h"

namespace {

/// How the heap serves the pieces' buffers (a few MiB each, taken and given back by every
/// thread, a window of them at a time).
void configureHeap() {
    // One heap for all threads: each thread's own would reserve 64 MiB of address space (a
    // gigabyte on a machine of 16 cores), and the pieces' buffers are few, large and reused.
    mallopt(M_ARENA_MAX, 1);
    // Buffers of up to 32 MiB come from the heap and go back to it, never to the system:
    // unmapping one holds up every thread's page faults while the address space changes and
    // flushes the other threads' address caches, and its successor would be faulted in and
    // cleared anew. They all go back at the exit, at once.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The heap grows in steps of 64 MiB, not a buffer at a time, for the same reason; in a
    // smaller step under an address-space limit, which the step counts against.
    std::size_t step = std::size_t{64} << 20;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            step = std::min<std::size_t>(step, limit.rlim_cur / 16);
        }
    }
    mallopt(M_TOP_PAD, static_cast<int>(step));
}

}  // namespace

int main(int argc, char** argv) {
    configureHeap();
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return clausemill::RunReportCommand(arguments);
}
