#pragma once
// Running out of memory on purpose, in the window's own process: this test program replaces
// the global operator new, and while an AllocationLimit lives every request of at least its
// size fails with std::bad_alloc, as it does when the system has no more to give. While a
// LargeAllocationWatch lives, its function is called before every request of at least its
// size, so a test can look at the window in the middle of a command (the function must not
// allocate).

#include <cstddef>

namespace clausemill::hostile {

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t failFrom);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

class LargeAllocationWatch {
public:
    LargeAllocationWatch(std::size_t from, void (*watcher)());
    ~LargeAllocationWatch();
    LargeAllocationWatch(const LargeAllocationWatch&) = delete;
    LargeAllocationWatch& operator=(const LargeAllocationWatch&) = delete;
};

}  // namespace clausemill::hostile
