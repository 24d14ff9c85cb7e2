/*
 * Cuts a text into consecutive stretches and spreads work over threads. The cutter carries its
 * position from call to call, so each call must pass the text from its first byte, grown or
 * unchanged. Work goes through a queue guarded by one mutex, or through a shared counter from
 * which threads draw indices. With several threads, the first exception is kept until the work is
 * through, then rethrown.
 */
#include "report/text_pieces.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <system_error>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "parsing/abbreviation_list.h"

namespace clausemill {

TextCuts::TextCuts(const AbbreviationList& abbreviations, std::size_t pieceBytes)
    : cuts_(abbreviations, PieceCuts::Periods::InEveryEntry),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

std::optional<TextStretch> TextCuts::Next(std::string_view text, bool ended) {
    if (done_) return std::nullopt;
    std::size_t searched = 0;
    if (const std::size_t at = cuts_.Find(text, from_ + pieceBytes_, searched);
        at != std::string_view::npos) {
        const TextStretch piece{static_cast<std::int64_t>(from_), static_cast<std::int64_t>(at)};
        // The next stretch starts where this one ends, without gap or overlap: a cut at 1200 gives
        // [0, 1200), then one from 1200.
        from_ = at;
        return piece;
    }
    // No cut yet leaves the position as it was, so the caller can ask again with more text.
    if (!ended) return std::nullopt;
    done_ = true;
    return TextStretch{static_cast<std::int64_t>(from_), static_cast<std::int64_t>(text.size())};
}

std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes) {
    TextCuts cuts(abbreviations, pieceBytes);
    std::vector<TextStretch> pieces;
    while (const std::optional<TextStretch> piece = cuts.Next(text, true)) pieces.push_back(*piece);
    return pieces;
}

PieceWorkers::PieceWorkers(unsigned threads) {
    if (threads == 0) threads = DefaultThreads();
    threads_.reserve(threads);
    for (unsigned k = 0; k < threads; ++k) {
        // A thread the system will not start (a process or address-space limit) is done
        // without; with none, the work runs as it is handed over.
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

PieceWorkers::~PieceWorkers() {
    {
        // Set under the lock, or a worker that has just found the queue empty could miss the
        // wake-up and sleep on while join waits.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PieceWorkers::Submit(std::function<void()> work) {
    if (threads_.empty()) {
        try {
            work();
        } catch (...) {
            // Kept for Wait, so a failure surfaces there as it does with threads.
            if (!failure_) failure_ = std::current_exception();
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void PieceWorkers::Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void PieceWorkers::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping alone does not end a worker: work still queued is done first.
        if (queue_.empty()) return;
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        // Counted in the same locked step as the removal; otherwise Wait could see an empty queue
        // while this work has yet to run.
        ++busy_;
        lock.unlock();
        try {
            work();
        } catch (...) {
            const std::lock_guard failed(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        lock.lock();
        --busy_;
        if (queue_.empty() && busy_ == 0) idle_.notify_all();
    }
}

void PreferHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    // Rounded inwards to whole 2 MiB blocks, so memory beside the buffer stays out: 6 MiB starting
    // at 3 MiB gives 4 to 8 MiB.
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
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        cores = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
#endif
    return cores;
}

unsigned DefaultThreads() { return std::clamp(UsableCores(), 1u, 8u); }

std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads) {
    if (threads == 0) threads = DefaultThreads();
    // About four pieces a thread, but no size below 1 MiB: 320,000,000 bytes on 8 threads give
    // 10,000,001; 10,000,000 bytes give 1,048,576.
    return std::max<std::size_t>(textBytes / (4 * std::size_t{threads}) + 1, std::size_t{1} << 20);
}

void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work) {
    if (threads == 0) threads = DefaultThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    auto take = [&] {
        // The atomic step gives each index to one thread, and a thread with short work simply
        // draws more.
        for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            try {
                work(k);
            } catch (...) {
                const std::lock_guard lock(failed);
                if (!failure) failure = std::current_exception();
                next = count;  // the others stop at their next index
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break;  // a thread the system will not start: the others take its share
        }
    }
    take();
    // The helpers use this call's locals by reference, so all must be joined before it returns or
    // throws.
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace clausemill
