#pragma once
// Threads for the pieces of a text worked on side by side, and what the machine offers them:
// its usable cores, huge pages.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace clausemill {

/// Threads that run the work handed to them as it comes (0: the cores this process may use, at
/// most 8). Wait returns once all of it is done, rethrowing the first exception one threw.
class PieceWorkers {
public:
    explicit PieceWorkers(unsigned threads);
    ~PieceWorkers();
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    void Submit(std::function<void()> work);
    void Wait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

/// Runs work(k) for every k in [0, count) on up to threads threads (0: the cores this process
/// may use, at most 8), each index once; returns when all are done. The first exception a work
/// throws is rethrown here once the others have finished.
void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

/// The threads RunInParallel takes for threads = 0.
unsigned DefaultThreads();

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
unsigned UsableCores();

/// Asks for the untouched pages of a large buffer to come as huge pages where the system gives
/// them on request: a buffer written page by page at memory speed otherwise spends much of its
/// time in a fault for every 4 KiB. Only a hint; without it the buffer works the same.
void PreferHugePages(const void* data, std::size_t bytes);

}  // namespace clausemill
