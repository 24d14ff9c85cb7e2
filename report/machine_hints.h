#pragma once
// What the parallel front ends (the command line's pieces, the Python module's) ask of the
// machine: how many cores they may use, and huge pages for the large buffers they fill.

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace clausemill {

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
inline unsigned UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

/// Asks for the untouched pages of a large buffer to come as huge pages where the system gives
/// them on request. A buffer filled once from start to end is first written page by page, and
/// at memory speed the faults for 4 KiB pages cost a good part of the time (a fifth of the
/// command line's reading thread, half of the Python module's columns); one fault per 2 MiB
/// costs next to nothing. Only a hint: without it the buffer works the same.
inline void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace clausemill
