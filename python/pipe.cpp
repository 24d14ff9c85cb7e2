// pipe: one call on many texts, parsed on threads of the module's own while the caller's thread
// takes the texts in and makes the results, in the order the texts came.

#include <Python.h>
#include <pybind11/pybind11.h>
#include <sched.h>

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

#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/piece_walk.h"
#include "python/signal_watch.h"
#include "python/text_argument.h"
#include "python/text_work.h"

namespace clausemill::python {

namespace {

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

/// Thrown inside a worker's walk once the pipe stops.
struct Stopped {};

/// The results of a call on each text of an iterable, one per next(). Texts are taken from the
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
            threads_ = usableCores();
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

    py::object Next() {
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
        bool done = false;  // under mutex_
    };

    py::object next() {
        takeTexts();
        if (inFlight_.empty()) throw py::stop_iteration();
        Task& task = *inFlight_.front();
        if (threads_ == 1) {
            parseHere(task);
        } else {
            awaitDone(task);
        }
        if (task.error) std::rethrow_exception(task.error);
        py::object result = task.work->Finish(*task.argument);
        inFlight_.pop_front();
        return result;
    }

    /// Takes texts from the iterable until enough are on their way, with the GIL.
    void takeTexts() {
        const std::size_t ahead = 4 * static_cast<std::size_t>(threads_);
        while (texts_ && inFlight_.size() < ahead) {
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
                } catch (...) {
                    task->error = std::current_exception();
                }
            }
            Task* const queued = task.get();
            const bool parse = !task->error;
            inFlight_.push_back(std::move(task));
            if (!parse) {
                queued->done = true;
                texts_ = py::object();  // nothing after an error is taken
            } else if (threads_ > 1) {
                const std::lock_guard lock(mutex_);
                queue_.push_back(queued);
                wake_.notify_one();
            }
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
        while (true) {
            {
                const py::gil_scoped_release unlocked;
                std::unique_lock lock(mutex_);
                if (done_.wait_for(lock, std::chrono::milliseconds(20),
                                   [&task] { return task.done; })) {
                    return;
                }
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
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                task = queue_.front();
                queue_.pop_front();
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
            done_.notify_all();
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
    bool busy_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;  // a task is queued, or the pipe stops
    std::condition_variable done_;  // a task's walk ended
    std::deque<Task*> queue_;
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
