// pipe: one call on many texts, parsed on threads of the module's own while the caller's thread
// takes the texts in and makes the results, in the order the texts came.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "parsing/worker_pool.h"
#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/piece_walk.h"
#include "python/signal_watch.h"
#include "python/text_argument.h"
#include "python/text_work.h"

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
    struct Task {
        std::unique_ptr<TextArgument> argument;
        std::unique_ptr<TextWork> work;
        std::exception_ptr error;
        std::size_t units = 0;  // the text's size, as TextArgument::SizeHint tells
        std::atomic<bool> done = false;  // set under mutex_, so a waiter cannot miss it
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
    /// parsed already, so that a call hands out many results of short texts at once.
    py::list next() {
        // list(pipe(...)) takes the results without the eval loop, which would run the signal
        // handlers between them.
        SignalWatch::PollHeld();
        py::list results;
        while (true) {
            takeTexts();
            if (inFlight_.empty()) break;
            Task& task = *inFlight_.front();
            if (results.empty()) {
                if (threads_ == 1) {
                    parseHere(task);
                } else {
                    awaitDone(task);
                }
            } else if (!task.done.load(std::memory_order_acquire) ||
                       results.size() >= kMostResults) {
                break;
            }
            // An error ends the pipe, after the results before it are handed out.
            if (task.error && !results.empty()) break;
            if (task.error) std::rethrow_exception(task.error);
            results.append(task.work->Finish(*task.argument));
            inFlightUnits_ -= task.units;
            inFlight_.pop_front();
        }
        if (results.empty()) throw py::stop_iteration();
        return results;
    }

    static constexpr std::size_t kMostResults = 64;

    /// Takes texts from the iterable, with the GIL, once half the room for texts in flight is
    /// free (queued, being parsed, or parsed and not yet handed out): then many at once, and
    /// the threads woken once for them all, as a wake-up a text cost more than a short text's
    /// parse. The room is some texts a thread, and some MiB of text once there is one a
    /// thread, so that long texts are not piled up.
    void takeTexts() {
        const std::size_t threads = threads_;
        const std::size_t most = 16 * threads;
        constexpr std::size_t kMostUnits = std::size_t{32} << 20;
        if (inFlight_.size() >= threads &&
            (inFlight_.size() > most / 2 || inFlightUnits_ > kMostUnits / 2)) {
            return;
        }
        std::vector<Task*> taken;
        while (texts_ && inFlight_.size() < most &&
               (inFlightUnits_ < kMostUnits || inFlight_.size() < threads)) {
            PyObject* item = PyIter_Next(texts_.ptr());
            auto task = std::make_unique<Task>();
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
                    task->argument = std::make_unique<TextArgument>(text);
                    task->work = MakeWork(call_, list_);
                    task->units = task->argument->SizeHint();
                    inFlightUnits_ += task->units;
                } catch (...) {
                    task->error = std::current_exception();
                }
            }
            if (task->error) {
                task->done = true;
                texts_ = py::object();  // nothing after an error is taken
            } else {
                taken.push_back(task.get());
            }
            inFlight_.push_back(std::move(task));
        }
        if (threads_ == 1 || taken.empty()) return;
        {
            // Once for them all: the threads take the lock for every task they start.
            const std::lock_guard lock(mutex_);
            queue_.insert(queue_.end(), taken.begin(), taken.end());
            queued_.store(queue_.size(), std::memory_order_release);
        }
        if (taken.size() == 1) {
            wake_.notify_one();
        } else {
            wake_.notify_all();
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

    /// Waits for a task's walk, letting Ctrl-C act every 20 ms.
    void awaitDone(Task& task) {
        const auto done = [&task] { return task.done.load(std::memory_order_acquire); };
        if (readySoon(done)) return;
        while (true) {
            {
                const py::gil_scoped_release unlocked;
                std::unique_lock lock(mutex_);
                awaited_ = &task;
                const bool ended = done_.wait_for(lock, std::chrono::milliseconds(20), done);
                awaited_ = nullptr;
                if (ended) return;
            }
            SignalWatch::PollHeld();
        }
    }

    /// A worker: walks the tasks queued, until the pipe stops.
    void work() {
        const std::function<void()> poll = [this] {
            if (stopping_.load(std::memory_order_relaxed)) throw Stopped{};
        };
        while (true) {
            Task* task = nullptr;
            readySoon([this] { return queued_.load(std::memory_order_acquire) > 0 || stopping_; });
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                task = queue_.front();
                queue_.pop_front();
                queued_.store(queue_.size(), std::memory_order_release);
            }
            try {
                const std::unique_ptr<TextWindows> windows = task->argument->Open();
                PieceWalk walk(*windows, *list_, poll);
                task->work->Collect(walk, poll);
            } catch (const Stopped&) {
                return;
            } catch (...) {
                task->error = std::current_exception();
            }
            const std::lock_guard lock(mutex_);
            task->done = true;
            if (task == awaited_) done_.notify_one();
        }
    }

    void stop() {
        if (workers_.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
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
    std::size_t inFlightUnits_ = 0;
    bool busy_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;  // a task is queued, or the pipe stops
    std::condition_variable done_;  // the task awaited_ is done
    Task* awaited_ = nullptr;       // the task the pipe's own thread waits for, if any
    std::deque<Task*> queue_;
    std::atomic<std::size_t> queued_ = 0;  // queue_'s size, to look at without the lock
    std::atomic<bool> stopping_ = false;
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
