// scan_columns: the records of a parse as columns, typed arrays that lend their memory through
// the buffer protocol, a long text's pieces parsed on several threads.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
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

/// The values of a column as they are added: plain memory that grows by realloc, which for a
/// block this large moves the system's pages rather than copying them, and is written without
/// being cleared first. Of a type copied as bytes.
template <class T>
class ColumnBuffer {
public:
    ColumnBuffer() = default;
    ColumnBuffer(ColumnBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ColumnBuffer& operator=(ColumnBuffer&&) = delete;
    ~ColumnBuffer() { std::free(data_); }

    /// Room for count more values: where they go. They count as added.
    T* Extend(std::size_t count) {
        if (size_ + count > capacity_) Reserve(std::max({size_ + count, 2 * capacity_, std::size_t{1024}}));
        T* const at = data_ + size_;
        size_ += count;
        return at;
    }
    void Reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
        PreferHugePages(data_, capacity_ * sizeof(T));
    }
    const T* data() const { return data_; }
    T* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    /// The values count as added up to size, which is within the capacity.
    void SetSize(std::size_t size) { size_ = size; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

/// One column of scan_columns: numbers (int64, format "q") or flags (bool, format "?"), lent
/// to NumPy and memoryview read-only, without a copy.
class Column {
public:
    explicit Column(ColumnBuffer<std::int64_t> numbers) : numbers_(std::move(numbers)) {}
    explicit Column(ColumnBuffer<bool> flags) : flags_(std::move(flags)), isFlags_(true) {}

    std::size_t size() const { return isFlags_ ? flags_.size() : numbers_.size(); }
    bool isFlags() const { return isFlags_; }
    const std::int64_t* numbers() const { return numbers_.data(); }

    py::object at(std::int64_t index) const {
        const auto count = static_cast<std::int64_t>(size());
        if (index < 0) index += count;
        if (index < 0 || index >= count) throw py::index_error("column index out of range");
        const auto k = static_cast<std::size_t>(index);
        if (isFlags_) return py::bool_(flags_.data()[k]);
        return py::int_(numbers_.data()[k]);
    }

    py::buffer_info buffer() const {
        const auto count = static_cast<py::ssize_t>(size());
        if (isFlags_) {
            return py::buffer_info(const_cast<bool*>(flags_.data()), 1, "?", 1, {count},
                                   {py::ssize_t{1}}, true);
        }
        constexpr auto width = static_cast<py::ssize_t>(sizeof(std::int64_t));
        return py::buffer_info(const_cast<std::int64_t*>(numbers_.data()), width, "q", 1,
                               {count}, {width}, true);
    }

private:
    ColumnBuffer<std::int64_t> numbers_;
    ColumnBuffer<bool> flags_;
    bool isFlags_ = false;
};

/// The columns of the records of one piece cut off from a text, numbered as if the piece began
/// the text: made on a thread of its own.
struct PieceColumns {
    std::unique_ptr<TextPiece> piece;
    std::vector<std::int64_t> paragraph, sentence, start, wordEnd, end;
    std::vector<std::uint8_t> eos, eop;
    std::exception_ptr error;
    // Once scanned, its place in the whole: where its records go and the numbers in force
    // where it starts; then it is copied there. The flags are under the threads' mutex.
    std::size_t offset = 0;
    ParseNumbers at;
    bool placed = false;
    bool scanned = false;
    bool copied = false;

    /// Ready for another piece, keeping the room the columns have.
    void clear() {
        for (auto* column : {&paragraph, &sentence, &start, &wordEnd, &end}) column->clear();
        eos.clear();
        eop.clear();
        error = nullptr;
        placed = scanned = copied = false;
    }

    /// The numbers in force after the piece, numbered on from at.
    ParseNumbers numbersAfter() const {
        if (start.empty()) return at;
        const std::size_t last = start.size() - 1;
        const std::int64_t paragraphHere = paragraph[last] + at.paragraph - 1;
        const std::int64_t sentenceHere =
            sentence[last] + (paragraph[last] == 1 ? at.sentence - 1 : 0);
        if (eop[last]) return {paragraphHere + 1, 1};
        if (eos[last]) return {paragraphHere, sentenceHere + 1};
        return {paragraphHere, sentenceHere};
    }

    /// Walks the piece; ends early, leaving the columns short, once stop is set.
    void collect(const std::atomic<bool>& stop) {
        RecordBatch batch(piece->Text().size());
        const std::size_t expected = piece->Text().size() / 4 + 16;
        for (auto* column : {&paragraph, &sentence, &start, &wordEnd, &end}) column->reserve(expected);
        eos.reserve(expected);
        eop.reserve(expected);
        while (const std::size_t count = piece->Next(batch.records, batch.spans)) {
            for (std::size_t k = 0; k < count; ++k) {
                const WordRecord& record = batch.records[k];
                const CharacterSpan& span = batch.spans[k];
                paragraph.push_back(record.paragraph);
                sentence.push_back(record.sentence);
                start.push_back(span.start);
                wordEnd.push_back(piece->WordEnd(record, span));
                end.push_back(span.end);
                eos.push_back(record.eos);
                eop.push_back(record.eop);
            }
            if (stop.load(std::memory_order_relaxed)) return;
        }
    }
};

/// scan_columns: the records' fields, a column each, and where each word ends; the words and
/// delimiters are sliced from the text when asked for (see slices). A long text's pieces are
/// parsed on several threads and their columns joined in order, renumbered as the command
/// line renumbers its pieces.
class ColumnsWork final : public TextWork {
public:
    explicit ColumnsWork(unsigned threads = 1) : threads_(std::min(threads, 8u)) {}

    void Collect(PieceWalk& walk, const std::function<void()>& poll) override {
        // English prose has a word in about six characters: room for one in four rarely grows.
        const std::size_t expected = walk.SizeHint() / 4 + 16;
        for (auto* column : {&paragraph_, &sentence_, &start_, &wordEnd_, &end_}) {
            column->Reserve(expected);
        }
        eos_.Reserve(expected);
        eop_.Reserve(expected);
        if (threads_ > 1 && walk.SizeHint() >= CurrentWalkSizes().threadsFrom) {
            collectOnThreads(walk, poll);
            return;
        }
        RecordBatch batch(walk.SizeHint());
        const std::vector<WordRecord>& records = batch.records;
        const std::vector<CharacterSpan>& spans = batch.spans;
        while (const std::size_t count = walk.Next(batch)) {
            std::int64_t* const paragraph = paragraph_.Extend(count);
            std::int64_t* const sentence = sentence_.Extend(count);
            std::int64_t* const start = start_.Extend(count);
            std::int64_t* const wordEnd = wordEnd_.Extend(count);
            std::int64_t* const end = end_.Extend(count);
            bool* const eos = eos_.Extend(count);
            bool* const eop = eop_.Extend(count);
            for (std::size_t k = 0; k < count; ++k) {
                const WordRecord& record = records[k];
                paragraph[k] = record.paragraph;
                sentence[k] = record.sentence;
                start[k] = spans[k].start;
                wordEnd[k] = walk.WordEnd(record, spans[k]);
                end[k] = spans[k].end;
                eos[k] = record.eos;
                eop[k] = record.eop;
            }
            poll();
        }
    }

    /// (text, {name: Column}), which the package makes a Columns of.
    py::object Finish(const TextArgument& text) override {
        py::dict columns;
        columns["paragraph"] = Column(std::move(paragraph_));
        columns["sentence"] = Column(std::move(sentence_));
        columns["start"] = Column(std::move(start_));
        columns["end"] = Column(std::move(end_));
        columns["eos"] = Column(std::move(eos_));
        columns["eop"] = Column(std::move(eop_));
        columns["word_end"] = Column(std::move(wordEnd_));
        return py::make_tuple(text.Source(), columns);
    }

private:
    /// Pieces cut here are parsed on the threads, then, once the pieces before have told where
    /// their records end, copied into the columns there by the threads too, renumbered; a few
    /// a thread are on their way at once, and their buffers and columns serve the pieces after
    /// them. Only this thread grows the columns, and only while no copy runs.
    void collectOnThreads(PieceWalk& walk, const std::function<void()>& poll) {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t copying = 0;  // copies submitted and not yet done, under mutex
        // Whatever ends the walk, the threads end first: they work on the pieces below.
        std::deque<std::unique_ptr<PieceColumns>> inFlight;  // in the text's order
        std::vector<std::unique_ptr<PieceColumns>> spare;
        struct Workers {
            std::atomic<bool> stopping = false;  // the tasks not begun return at once
            WorkerPool pool;
            explicit Workers(unsigned threads) : pool(threads) {}
            ~Workers() { stopping = true; }  // before the pool runs what is left and ends
        } workers(threads_);
        // Scans a piece, or once it is placed copies it into the columns; a pool that starts
        // no thread runs it here, as it is handed over, with the mutex not held.
        auto hand = [&](PieceColumns& task) {
            workers.pool.Submit([&, task = &task] {
                if (workers.stopping) return;
                const bool placed = task->placed;  // set before it was handed over again
                try {
                    if (placed) {
                        copy(*task);
                    } else {
                        task->collect(workers.stopping);
                    }
                } catch (...) {
                    task->error = std::current_exception();
                }
                const std::lock_guard lock(mutex);
                if (placed) {
                    task->copied = true;
                    --copying;
                } else {
                    task->scanned = true;
                }
                done.notify_all();
            });
        };
        // Waits with the lock until ready() holds, letting Ctrl-C act every 20 ms.
        auto await = [&](std::unique_lock<std::mutex>& lock, auto ready) {
            while (!done.wait_for(lock, std::chrono::milliseconds(20), ready)) {
                lock.unlock();
                poll();
                lock.lock();
            }
        };
        const std::size_t ahead = static_cast<std::size_t>(threads_) + 2;
        std::size_t total = 0;  // records placed
        ParseNumbers numbers;
        bool cutAll = false;
        std::size_t placedCount = 0;  // of the pieces at inFlight's front
        while (true) {
            while (!cutAll && inFlight.size() < ahead) {
                std::unique_ptr<TextPiece> piece = walk.CutPiece();
                if (!piece) {
                    cutAll = true;
                    break;
                }
                std::unique_ptr<PieceColumns> task;
                if (spare.empty()) {
                    task = std::make_unique<PieceColumns>();
                } else {
                    task = std::move(spare.back());
                    spare.pop_back();
                    task->clear();
                }
                task->piece = std::move(piece);
                PieceColumns& handed = *task;
                inFlight.push_back(std::move(task));
                hand(handed);
            }
            std::unique_lock lock(mutex);
            while (!inFlight.empty() && inFlight.front()->copied) {
                PieceColumns& piece = *inFlight.front();
                if (piece.error) std::rethrow_exception(piece.error);
                walk.GiveBack(std::move(piece.piece));
                spare.push_back(std::move(inFlight.front()));
                inFlight.pop_front();
                --placedCount;
            }
            if (inFlight.empty()) {
                if (cutAll) break;
                continue;  // more to cut
            }
            if (placedCount == inFlight.size()) {
                // All on their way to the columns: wait for the first to be copied.
                await(lock, [&] { return inFlight.front()->copied; });
                continue;
            }
            PieceColumns& next = *inFlight[placedCount];
            await(lock, [&] { return next.scanned; });
            if (next.error) std::rethrow_exception(next.error);
            next.offset = total;
            next.at = numbers;
            numbers = next.numbersAfter();
            total += next.start.size();
            if (total > start_.capacity()) {
                await(lock, [&] { return copying == 0; });
                for (auto* column : {&paragraph_, &sentence_, &start_, &wordEnd_, &end_}) {
                    column->Reserve(std::max(total, 2 * column->capacity()));
                }
                eos_.Reserve(std::max(total, 2 * eos_.capacity()));
                eop_.Reserve(std::max(total, 2 * eop_.capacity()));
            }
            next.placed = true;
            ++placedCount;
            ++copying;
            lock.unlock();
            hand(next);
            poll();
        }
        for (auto* column : {&paragraph_, &sentence_, &start_, &wordEnd_, &end_}) {
            column->SetSize(total);
        }
        eos_.SetSize(total);
        eop_.SetSize(total);
    }

    /// Copies a placed piece's columns to its place, renumbered from the numbers in force
    /// where it starts.
    void copy(const PieceColumns& piece) {
        const std::size_t at = piece.offset;
        std::int64_t* const paragraph = paragraph_.data() + at;
        std::int64_t* const sentence = sentence_.data() + at;
        for (std::size_t k = 0; k < piece.start.size(); ++k) {
            const bool firstParagraph = piece.paragraph[k] == 1;
            paragraph[k] = piece.paragraph[k] + piece.at.paragraph - 1;
            sentence[k] = piece.sentence[k] + (firstParagraph ? piece.at.sentence - 1 : 0);
        }
        std::copy(piece.start.begin(), piece.start.end(), start_.data() + at);
        std::copy(piece.wordEnd.begin(), piece.wordEnd.end(), wordEnd_.data() + at);
        std::copy(piece.end.begin(), piece.end.end(), end_.data() + at);
        std::copy(piece.eos.begin(), piece.eos.end(), eos_.data() + at);
        std::copy(piece.eop.begin(), piece.eop.end(), eop_.data() + at);
    }

    unsigned threads_;
    ColumnBuffer<std::int64_t> paragraph_, sentence_, start_, wordEnd_, end_;
    ColumnBuffer<bool> eos_, eop_;
};

/// text[starts[k]:ends[k]] for every k, with CR and LF left out when asked: the words and the
/// delimiters of scan_columns, made when they are asked for.
py::list slices(const py::str& text, const Column& starts, const Column& ends,
                bool dropLineBreaks) {
    if (starts.isFlags() || ends.isFlags() || starts.size() != ends.size()) {
        throw py::value_error("slices takes two number columns of one length");
    }
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
    const int kind = PyUnicode_KIND(text.ptr());
    const void* const data = PyUnicode_DATA(text.ptr());
    py::list out(starts.size());
    std::vector<Py_UCS4> kept;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        if (k % kBatchRecords == 0) SignalWatch::PollHeld();
        const std::int64_t from = starts.numbers()[k];
        const std::int64_t to = ends.numbers()[k];
        if (from < 0 || from > to || to > length) throw py::index_error("slice out of the text");
        PyObject* slice = nullptr;
        bool hasBreak = false;
        if (dropLineBreaks) {
            for (std::int64_t at = from; at < to && !hasBreak; ++at) {
                const Py_UCS4 c = PyUnicode_READ(kind, data, at);
                hasBreak = c == '\r' || c == '\n';
            }
        }
        if (hasBreak) {
            kept.clear();
            for (std::int64_t at = from; at < to; ++at) {
                const Py_UCS4 c = PyUnicode_READ(kind, data, at);
                if (c != '\r' && c != '\n') kept.push_back(c);
            }
            slice = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, kept.data(),
                                              static_cast<Py_ssize_t>(kept.size()));
        } else {
            slice = PyUnicode_Substring(text.ptr(), from, to);
        }
        if (slice == nullptr) throw py::error_already_set();
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), slice);
    }
    return out;
}

py::object memoryviewOf(const py::object& column) {
    PyObject* view = PyMemoryView_FromObject(column.ptr());
    if (view == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(view);
}

}  // namespace

std::unique_ptr<TextWork> MakeColumnsWork() { return std::make_unique<ColumnsWork>(); }

void AddWordColumns(py::module_& module) {
    py::class_<Column> column(
        module, "Column", py::buffer_protocol(),
        "One column of scan_columns: int64 numbers, or bools for eos and eop. A read-only "
        "typed array: numpy.asarray(column) and memoryview(column) use its memory as it is.");
    column.attr("__module__") = "clausemill";
    column.def_buffer(&Column::buffer)
        .def("__len__", &Column::size)
        .def("__getitem__", &Column::at)
        .def("__iter__", [](const py::object& self) { return py::iter(memoryviewOf(self)); })
        .def(
            "tolist", [](const py::object& self) { return memoryviewOf(self).attr("tolist")(); },
            "The values as a list of int or bool.")
        // What pandas looks for to take a column as an array; NumPy is imported only here.
        .def(
            "__array__",
            [](const py::object& self, const py::object& dtype) {
                return py::module_::import("numpy").attr("asarray")(memoryviewOf(self), dtype);
            },
            py::arg("dtype") = py::none(), "The column as a read-only NumPy array, not copied.")
        .def("__repr__", [](const Column& self) {
            return std::string("<clausemill.Column of ") + std::to_string(self.size()) +
                   (self.isFlags() ? " bool>" : " int64>");
        });
    module.def("_scan_columns", [](const py::object& text, const py::object& abbreviations) {
        ColumnsWork work(DefaultThreads());
        return RunWork(work, text, abbreviationsOf(abbreviations));
    });
    module.def("_slices", &slices);
}

}  // namespace clausemill::python
