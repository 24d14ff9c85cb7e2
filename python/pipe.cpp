// pipe: one call on many texts, parsed on threads of the module's own while the caller's thread
// takes the texts in and makes the results, in the order the texts came.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/piece_walk.h"
#include "python/signal_watch.h"
#include "python/text_argument.h"
#include "python/text_work.h"
#include "report/text_pieces.h"

namespace clausemill::python {

namespace {

/// Thrown inside a worker's walk once the pipe stops.
struct Stopped {};

/// The results of a call on each text of an iterable, in lists of one or more per next(), which
/// the package chains. Texts are taken from the
/// iterable only as room frees up, a few per thread ahead of the result handed out, so an
/// endless iterable works and memory holds a few texts, not all of them. An error (a text of
/// the wrong type, a file that cannot be read, the iterable's own) is raised when its text's
/// turn comes, after the results of the texts before it; the pipe ends there.
class Pipe {
public:
    Pipe(const py::object& texts, const py::object& abbreviations, std::string call,
         const py::object& threads)
        : list_(abbreviationsOf(abbreviations)), call_(std::move(call)) {
        if (!MakeWork(call_, list_)) {
            throw py::value_error("what must be 'scan', 'scan_columns', 'sentences', "
                                  "'sentence_spans', 'report' or 'stats', not '" + call_ + "'");
        }
        if (PyUnicode_Check(texts.ptr()) || isBytesLike(texts)) {
            throw py::type_error("texts must be an iterable of texts, not one text");
        }
        if (threads.is_none()) {
            threads_ = DefaultThreads();
        } else {
            if (PyIndex_Check(threads.ptr()) == 0) throw py::type_error("threads must be an int or None");
            const auto count = threads.cast<long long>();
            if (count < 1) throw py::value_error("threads must be at least 1");
            threads_ = static_cast<unsigned>(std::min<long long>(count, 1024));
        }
        texts_ = py::iter(texts);
        // The pipe's own thread parses when it is the only one.
        if (threads_ > 1) {
            queue_ = std::vector<std::atomic<Task*>>(16 * std::size_t{threads_});
            for (unsigned k = 0; k < threads_; ++k) workers_.emplace_back([this] { work(); });
        }
    }

    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    ~Pipe() {
        stop();
        // The tasks hold Python objects: they go with the GIL, after the workers.
    }

    py::list Next() {
        if (busy_) throw py::value_error("pipe's iterator is already running on another thread");
        busy_ = true;
        struct Idle {
            bool& busy;
            ~Idle() { busy = false; }
        } idle{busy_};
        try {
            return next();
        } catch (...) {
            // A pipe that raised is done.
            stop();
            inFlight_.clear();
            texts_ = py::object();
            throw;
        }
    }

private:
    /// A text and the work on it. Tasks, and the works that can be used again, serve text
    /// after text, so that the pipe's own thread allocates nothing for a text (and frees
    /// nothing the threads allocated).
    struct Task {
        std::optional<TextArgument> argument;
        std::unique_ptr<TextWork> work;
        std::exception_ptr error;
        py::object result;        // made before its turn, while this thread waited
        std::size_t units = 0;    // the text's size, as TextArgument::SizeHint tells
        std::uint64_t queued = 0;  // its place in the queue, when queued
        std::atomic<bool> done = false;
    };

    /// Whether ready() holds within a few tens of microseconds: a thread that goes to sleep
    /// must be woken, and on a virtual machine a wake-up costs about as much as a short text.
    template <class Ready>
    static bool readySoon(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        do {
            for (int k = 0; k < 64; ++k) {
                if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

    /// The next results in order: the next text's, and those of the texts after it that are
    /// parsed already (on this thread, when it is the only one: up to about a MiB of text),
    /// so that a call hands out many results of short texts at once.
    py::list next() {
        // list(pipe(...)) takes the results without the eval loop, which would run the signal
        // handlers between them.
        SignalWatch::PollHeld();
        py::list results;
        std::size_t parsedHere = 0;  // units of the texts parsed on this thread in this call
        while (true) {
            takeTexts();
            if (inFlight_.empty() || results.size() >= kMostResults) break;
            Task& task = *inFlight_.front();
            if (threads_ == 1) {
                if (!results.empty()) {
                    if (parsedHere >= kMostUnitsHere) break;
                    SignalWatch::PollHeld();
                }
                parseHere(task);
                // A file's size is not known before it is read: it ends the call.
                parsedHere += task.units > 0 ? task.units : kMostUnitsHere;
            } else if (results.empty()) {
                awaitDone(task);
            } else if (!task.done.load(std::memory_order_acquire)) {
                break;
            }
            // An error ends the pipe, after the results before it are handed out.
            if (task.error && !results.empty()) break;
            if (task.error) std::rethrow_exception(task.error);
            if (!task.result) task.result = task.work->Finish(*task.argument);
            results.append(task.result);
            task.result = py::object();
            inFlightUnits_ -= task.units;
            task.argument.reset();
            if (!task.work->Reset()) task.work.reset();
            spare_.push_back(std::move(inFlight_.front()));
            inFlight_.pop_front();
            if (ahead_ > 0) --ahead_;
        }
        if (results.empty()) throw py::stop_iteration();
        return results;
    }

    static constexpr std::size_t kMostResults = 64;
    static constexpr std::size_t kMostUnitsHere = std::size_t{1} << 20;

    /// Takes texts from the iterable, with the GIL, while there is room for texts in flight
    /// (queued, being parsed, or parsed and not yet handed out): some texts a thread, and some
    /// MiB of text once there is one a thread, so that long texts are not piled up. Called
    /// before every result handed out, so that the threads, which look for the next task a
    /// few tens of microseconds before they sleep, find the next text as it comes, and a
    /// thread that takes a task needs no lock. A wake-up costs this thread, which makes the
    /// results and so sets the pace, about as much as a short text's parse on a virtual
    /// machine: once every thread sleeps, one is woken only when half the texts in flight
    /// wait for a thread (it wakes the others), or when this thread waits for a text not yet
    /// taken.
    void takeTexts() {
        const std::size_t threads = threads_;
        const std::size_t most = 16 * threads;
        constexpr std::size_t kMostUnits = std::size_t{32} << 20;
        std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        const std::uint64_t before = tail;
        while (texts_ && inFlight_.size() < most &&
               (inFlightUnits_ < kMostUnits || inFlight_.size() < threads)) {
            PyObject* item = PyIter_Next(texts_.ptr());
            std::unique_ptr<Task> task;
            if (spare_.empty()) {
                task = std::make_unique<Task>();
            } else {
                task = std::move(spare_.back());
                spare_.pop_back();
                task->error = nullptr;
                task->done.store(false, std::memory_order_relaxed);
            }
            if (item == nullptr) {
                if (!PyErr_Occurred()) {
                    texts_ = py::object();
                    break;
                }
                task->error = std::make_exception_ptr(py::error_already_set());
                texts_ = py::object();
            } else {
                const py::object text = py::reinterpret_steal<py::object>(item);
                try {
                    task->argument.emplace(text);
                    if (!task->work) task->work = MakeWork(call_, list_);
                    task->units = task->argument->SizeHint();
                    inFlightUnits_ += task->units;
                } catch (...) {
                    task->error = std::current_exception();
                }
            }
            if (task->error) {
                task->done = true;
                texts_ = py::object();  // nothing after an error is taken
            } else if (threads_ > 1) {
                task->queued = tail;
                queue_[tail++ % queue_.size()].store(task.get(), std::memory_order_relaxed);
            }
            inFlight_.push_back(std::move(task));
        }
        if (threads_ == 1) return;
        if (tail != before) {
            tail_.store(tail, std::memory_order_seq_cst);
            if (sleeping_.load(std::memory_order_seq_cst) > 0 &&
                looking_.load(std::memory_order_seq_cst) == 0 &&
                2 * (tail - head_.load(std::memory_order_relaxed)) >= inFlight_.size()) {
                wakeOne();
            }
        }
        // After the last text is queued: threads that find the queue empty may end.
        if (!texts_ && !ended_.load(std::memory_order_relaxed)) {
            ended_.store(true, std::memory_order_release);
        }
    }

    void parseHere(Task& task) {
        if (task.error) return;
        SignalWatch watch;
        const py::gil_scoped_release unlocked;
        const std::function<void()> poll = [&watch] { watch.Poll(); };
        try {
            const std::unique_ptr<TextWindows> windows = task.argument->Open();
            PieceWalk walk(*windows, *list_, poll);
            task.work->Collect(walk, poll);
        } catch (const py::error_already_set&) {
            throw;  // Ctrl-C: the pipe ends at once
        } catch (...) {
            task.error = std::current_exception();
        }
    }

    /// Waits for the walk of the first task in flight, letting Ctrl-C act every 20 ms. This
    /// thread sets the pace, so it does what it can meanwhile: a task no thread has taken yet
    /// (the first of all, while the threads start, or one they fell behind on) it walks
    /// itself, and it makes the results of the tasks after it that are parsed already (a
    /// thread the machine paused may hold up the first for a while).
    void awaitDone(Task& task) {
        const auto done = [&task] { return task.done.load(std::memory_order_acquire); };
        if (done()) return;
        std::uint64_t head = task.queued;
        if (head_.compare_exchange_strong(head, head + 1, std::memory_order_acq_rel)) {
            parseHere(task);
            task.done.store(true, std::memory_order_relaxed);
            return;
        }
        while (true) {
            while (readySoon([&] { return done() || finishOneAhead(); })) {
                if (done()) return;
            }
            {
                const py::gil_scoped_release unlocked;
                awaited_.store(&task, std::memory_order_seq_cst);
                std::unique_lock lock(mutex_);
                const bool ended = done_.wait_for(lock, std::chrono::milliseconds(20), done);
                awaited_.store(nullptr, std::memory_order_relaxed);
                if (ended) return;
            }
            SignalWatch::PollHeld();
        }
    }

    /// Makes the result of one of the next few tasks after the first in flight that is parsed
    /// and has none yet; false when there is no such task. Looks at few tasks: it is asked
    /// again and again while this thread waits, and the threads write the tasks' flags.
    bool finishOneAhead() {
        std::size_t k = std::max<std::size_t>(ahead_, 1);
        while (k < inFlight_.size() && inFlight_[k]->result) ++k;
        ahead_ = k;
        for (const std::size_t until = std::min(inFlight_.size(), k + threads_); k < until; ++k) {
            Task& later = *inFlight_[k];
            if (later.done.load(std::memory_order_acquire) && !later.result && !later.error) {
                later.result = later.work->Finish(*later.argument);
                return true;
            }
        }
        return false;
    }

    /// A worker: walks the tasks queued, until the pipe stops or no text is left.
    void work() {
        const std::function<void()> poll = [this] {
            if (stopping_.load(std::memory_order_relaxed)) throw Stopped{};
        };
        looking_.fetch_add(1, std::memory_order_seq_cst);
        while (Task* const task = nextTask()) {
            try {
                const std::unique_ptr<TextWindows> windows = task->argument->Open();
                PieceWalk walk(*windows, *list_, poll);
                task->work->Collect(walk, poll);
            } catch (const Stopped&) {
                return;
            } catch (...) {
                task->error = std::current_exception();
            }
            // The pipe's thread may hand the task out, and free it, from here on.
            task->done.store(true, std::memory_order_seq_cst);
            if (awaited_.load(std::memory_order_seq_cst) == task) {
                const std::lock_guard lock(mutex_);
                done_.notify_one();
            }
            looking_.fetch_add(1, std::memory_order_seq_cst);
        }
        looking_.fetch_sub(1, std::memory_order_seq_cst);
    }

    /// The next task queued, taken off the queue; null once the pipe stops, or once no text
    /// is left to take. Looks for one a few tens of microseconds before it sleeps: while
    /// results are handed out the next text comes soon, and another thread may take the one
    /// it saw. A thread that takes a task while more wait and no other thread looks wakes
    /// one that sleeps.
    Task* nextTask() {
        while (true) {
            Task* task = nullptr;
            bool last = false;
            const auto found = [&] {
                // The last text was queued before ended_ is set: a queue found empty after
                // it stays so.
                last = ended_.load(std::memory_order_acquire);
                task = tryTake();
                return task != nullptr || last || stopping_.load(std::memory_order_relaxed);
            };
            if (readySoon(found)) {
                if (task == nullptr) {
                    // The threads asleep end too, while the last results are made.
                    if (last && sleeping_.load(std::memory_order_seq_cst) > 0) {
                        { const std::lock_guard lock(mutex_); }
                        wake_.notify_all();
                    }
                    return nullptr;
                }
                looking_.fetch_sub(1, std::memory_order_seq_cst);
                if (sleeping_.load(std::memory_order_seq_cst) > 0 &&
                    looking_.load(std::memory_order_seq_cst) == 0 &&
                    head_.load(std::memory_order_relaxed) < tail_.load(std::memory_order_acquire)) {
                    wakeOne();
                }
                return task;
            }
            looking_.fetch_sub(1, std::memory_order_seq_cst);
            {
                std::unique_lock lock(mutex_);
                sleeping_.fetch_add(1, std::memory_order_seq_cst);
                wake_.wait(lock, [this] {
                    return stopping_.load(std::memory_order_relaxed) ||
                           ended_.load(std::memory_order_relaxed) ||
                           head_.load(std::memory_order_relaxed) <
                               tail_.load(std::memory_order_seq_cst);
                });
                sleeping_.fetch_sub(1, std::memory_order_seq_cst);
            }
            looking_.fetch_add(1, std::memory_order_seq_cst);
        }
    }

    /// The first task of the queue, taken; null when it is empty.
    Task* tryTake() {
        std::uint64_t head = head_.load(std::memory_order_acquire);
        while (head < tail_.load(std::memory_order_acquire)) {
            // The slot is written again only once its task is handed out, long after it is
            // taken: a slot read before another thread took its task fails the exchange.
            Task* const task = queue_[head % queue_.size()].load(std::memory_order_relaxed);
            if (head_.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
                return task;
            }
        }
        return nullptr;
    }

    /// Wakes one sleeping thread. The lock makes sure a thread between looking at the queue
    /// and going to sleep is asleep before it is woken.
    void wakeOne() {
        { const std::lock_guard lock(mutex_); }
        wake_.notify_one();
    }

    void stop() {
        if (workers_.empty()) return;
        stopping_.store(true, std::memory_order_seq_cst);
        { const std::lock_guard lock(mutex_); }
        wake_.notify_all();
        const py::gil_scoped_release unlocked;
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }

    std::shared_ptr<Abbreviations> list_;
    std::string call_;
    unsigned threads_ = 1;
    py::object texts_;  // the iterable's iterator, until it ends
    std::deque<std::unique_ptr<Task>> inFlight_;  // in the order the texts came
    std::vector<std::unique_ptr<Task>> spare_;    // tasks handed out, to serve again
    std::size_t inFlightUnits_ = 0;
    std::size_t ahead_ = 0;  // in inFlight_: where a later task may lack its result
    bool busy_ = false;

    // The tasks queued for the threads: a ring as long as the most texts in flight, which only
    // the pipe's own thread adds to (at tail_) and the threads take from (at head_).
    std::vector<std::atomic<Task*>> queue_;
    alignas(64) std::atomic<std::uint64_t> tail_ = 0;
    alignas(64) std::atomic<std::uint64_t> head_ = 0;
    alignas(64) std::atomic<int> looking_ = 0;   // threads awake and without a task
    alignas(64) std::atomic<int> sleeping_ = 0;  // threads waiting on wake_
    std::atomic<bool> ended_ = false;           // the last text is queued
    std::atomic<bool> stopping_ = false;
    std::atomic<Task*> awaited_ = nullptr;  // the task the pipe's own thread sleeps for, if any
    std::mutex mutex_;
    std::condition_variable wake_;  // a task is queued, no text is left, or the pipe stops
    std::condition_variable done_;  // the task awaited_ is done
    std::vector<std::thread> workers_;
};

}  // namespace

void AddPipe(py::module_& module) {
    py::class_<Pipe>(module, "_Pipe")
        .def(py::init<const py::object&, const py::object&, std::string, const py::object&>())
        .def("__iter__", [](const py::object& self) { return self; })
        .def("__next__", &Pipe::Next);
}

}  // namespace clausemill::python
