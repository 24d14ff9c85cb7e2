/*
 * Replaces the program's global operator new and delete with malloc and free, and puts two size
 * thresholds in front of each request. The guard objects set the thresholds when built and clear
 * them when destroyed. They are shared by the whole process, so requests from every thread are
 * affected.
 */
#include "allocation_watch.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace clausemill::hostile {

namespace {

// SIZE_MAX stands for switched off. These are initialised at compile time, so they already hold
// when another file's static objects allocate before main.
std::atomic<std::size_t> gFailFrom{SIZE_MAX};
std::atomic<std::size_t> gWatchFrom{SIZE_MAX};
std::atomic<void (*)()> gWatcher{nullptr};

// The watcher runs before the limit is tested, so it also sees a request that is about to fail.
// Size 0 asks for 1 byte, because malloc(0) may return null, which would pass for memory running
// out.
void* allocate(std::size_t size) {
    if (size >= gWatchFrom.load(std::memory_order_relaxed)) {
        if (void (*watcher)() = gWatcher.load(std::memory_order_relaxed)) watcher();
    }
    if (size >= gFailFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t failFrom) { gFailFrom = failFrom; }
// Switches the limit off instead of restoring an earlier one, so limits must not be nested.
AllocationLimit::~AllocationLimit() { gFailFrom = SIZE_MAX; }

LargeAllocationWatch::LargeAllocationWatch(std::size_t from, void (*watcher)()) {
    // The function is set before the threshold and cleared after it, so the threshold is never
    // active without it in this thread.
    gWatcher = watcher;
    gWatchFrom = from;
}
LargeAllocationWatch::~LargeAllocationWatch() {
    gWatchFrom = SIZE_MAX;
    gWatcher = nullptr;
}

}  // namespace clausemill::hostile

// Every form but the aligned ones, which keep the library's pair of their own. The deletes
// match: memory from malloc goes back to free.
void* operator new(std::size_t size) { return clausemill::hostile::allocate(size); }
void* operator new[](std::size_t size) { return clausemill::hostile::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return clausemill::hostile::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return clausemill::hostile::allocateOrNull(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
