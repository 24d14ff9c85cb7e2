/*
 * Runs queued tasks on a fixed set of pthreads and shares the indices of a loop among them. One
 * mutex guards the queue, the count of unfinished tasks, the stop flag and the kept failure.
 * Submit raises the count, a worker lowers it once the task has run, and Wait sleeps until it is
 * zero. The functions at the end choose thread counts and give the kernel a paging hint.
 */
#include "parsing/worker_pool.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

namespace clausemill {

namespace {

// Each thread's stack: the deepest a task goes is the sort of a list (its recursion bounded by
// the logarithm of the list's size) and a rendering's few frames.
constexpr std::size_t kStackBytes = std::size_t{2} << 20;

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned k = 0; k < threads; ++k) {
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0) break;
        ::pthread_attr_setstacksize(&attributes, kStackBytes);
        pthread_t thread;
        const int error = ::pthread_create(&thread, &attributes, &WorkerPool::run, this);
        ::pthread_attr_destroy(&attributes);
        if (error != 0) break;  // the system starts no more: go on with those it did
        threads_.push_back(thread);  // room reserved: cannot throw
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or a worker that has just tested its condition and not yet gone to
        // sleep would miss the wake-up and the join would hang.
        stopping_ = true;
    }
    wake_.notify_all();
    for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
}

void WorkerPool::Submit(std::function<void()> task, Place place) {
    if (threads_.empty()) {
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Locked only after the task has run. unfinished_ was never raised on this path, so Wait
        // goes straight on to the failure.
        if (failure) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = failure;
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        ++unfinished_;
        if (place == Place::Ahead) {
            tasks_.push_front(std::move(task));
        } else {
            tasks_.push_back(std::move(task));
        }
    }
    wake_.notify_one();
}

void WorkerPool::Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
    // The exchange empties failure_, so a later Wait doesn't throw the same exception again.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void* WorkerPool::run(void* pool) {
    static_cast<WorkerPool*>(pool)->work();
    return nullptr;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and nothing left to run
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        task = nullptr;  // what it holds goes before the pool counts it done
        lock.lock();
        // The failure is stored under the same lock that lowers the count, so a Wait that sees
        // zero sees the failure too.
        if (failure && !failure_) failure_ = failure;
        if (--unfinished_ == 0) idle_.notify_all();
    }
}

void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work) {
    if (threads == 0) threads = DefaultThreads();
    // Threads beyond the count would find no index: 8 threads for 3 indices become 3, and a count
    // of 0 falls through to a loop that does nothing.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        try {
            // fetch_add hands out each index once, so a thread with quick items simply takes more
            // of them.
            for (std::size_t k; (k = next.fetch_add(1)) < count;) work(k);
        } catch (...) {
            next = count;  // the others stop at their next index
            throw;
        }
    };
    // Declared after next and take, so its destructor joins the threads before what they refer to
    // goes away.
    WorkerPool helpers(threads - 1);
    // Counts the threads that did start: with none, nothing is submitted and the take below does
    // all the work.
    for (std::size_t t = 0; t < helpers.Threads(); ++t) helpers.Submit(take);
    std::exception_ptr failure;
    try {
        take();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        helpers.Wait();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    // Rounds the start up and the end down to whole 2 MiB pages, leaving neighbouring memory
    // alone. For 6 MiB starting at 3 MiB, the range is 4 to 8 MiB; a buffer holding no whole page
    // gives an empty one.
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

unsigned UsableCores() {
    unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the call fails, the hardware count from above stands.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
#endif
    return cores;
}

unsigned DefaultThreads() { return std::clamp(UsableCores(), 1u, 8u); }

}  // namespace clausemill
