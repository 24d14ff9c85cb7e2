#pragma once
// Threads for the pieces of a text worked on side by side, and what the machine offers them:
// its usable cores, huge pages. The command line's renderings, the tuning analyses and the
// Python module's columns all run on this one pool.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace clausemill {

/// Threads that take tasks from a queue, in order, each task on one of them. A thread the
/// system will not start (a process limit, an address-space limit) is done without: the pool
/// runs on those that did, and with none runs each task on the thread that submits it, so the
/// work is the same, only slower. Each thread has a small stack of its own (the scan and the
/// renderings need little; the process's default, often 8 MiB, times the cores was most of an
/// address-space limit).
class WorkerPool {
public:
    /// Starts up to threads threads; 0 starts none.
    explicit WorkerPool(unsigned threads);
    /// Runs the tasks still queued, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// The threads that run tasks; 0: each task runs as it is submitted.
    std::size_t Threads() const { return threads_.size(); }

    /// Where a task goes in the queue: after those waiting, or before them.
    enum class Place { Behind, Ahead };

    /// Runs task on a thread of the pool, or here when it has none. An exception the task
    /// throws is kept for Wait.
    void Submit(std::function<void()> task, Place place = Place::Behind);

    /// Submit for a task with a result, or an exception, handed over in the future.
    template <typename Task>
    auto SubmitForResult(Task task) {
        using Result = decltype(task());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        Submit([packaged] { (*packaged)(); });
        return result;
    }

    /// Returns once every task submitted so far has run, rethrowing the first exception one of
    /// them threw since the last Wait.
    void Wait();

private:
    static void* run(void* pool);
    void work();
    void finished(std::exception_ptr failure);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::size_t unfinished_ = 0;  // queued or running
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<pthread_t> threads_;
};

/// Runs work(k) for every k in [0, count) on up to threads threads, this one among them (0:
/// DefaultThreads()), each index once; returns when all are done. The first exception a work
/// throws is rethrown here once the others have finished; the indices not begun by then are
/// left out.
void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

/// The threads the analyses and the Python module take when none are asked for: the usable
/// cores, at most 8.
unsigned DefaultThreads();

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
unsigned UsableCores();

/// Asks for the untouched pages of a large buffer to come as huge pages where the system gives
/// them on request: a buffer written page by page at memory speed otherwise spends much of its
/// time in a fault for every 4 KiB. Only a hint; without it the buffer works the same.
void PreferHugePages(const void* data, std::size_t bytes);

}  // namespace clausemill
