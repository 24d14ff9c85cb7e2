// The module's Word records and the calls that make them: scan, and iter_scan's batches.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The record type: a named tuple made by the C API (a struct sequence), so a book's hundreds of
// thousands of records cost one allocation each. Its fields are those of --format=jsonl.
PyStructSequence_Field kWordFields[] = {
    {"paragraph", "the paragraph's number, from 1"},
    {"sentence", "the sentence's number within its paragraph, from 1"},
    {"word", "the word as the abbreviation step leaves it ('Mr.', 'e.g.')"},
    {"delimiters", "the delimiters after the word, without line breaks"},
    {"start", "index of the word's first character in the text"},
    {"end", "index just past the word's delimiters, line breaks included"},
    {"eos", "whether the word ends its sentence"},
    {"eop", "whether the word ends its paragraph"},
    {nullptr, nullptr}};
constexpr int kWordFieldCount = 8;
PyStructSequence_Desc kWordDesc = {
    "clausemill.Word",
    "One word of a parse, with the delimiters after it: the fields of clausemill-report "
    "--format=jsonl, offsets as indices of the text given.",
    kWordFields, kWordFieldCount};
PyTypeObject* wordType = nullptr;

/// Makes the records' str objects. A text repeats its words and delimiter runs over and over,
/// so each distinct one is made once and shared by the records that hold it; one too long to
/// recur is made afresh.
class StrCache {
public:
    ~StrCache() { clear(); }
    /// A new reference to the str of the UTF-8 bytes.
    PyObject* Of(std::string_view utf8) {
        if (utf8.size() > kLongest) return strOf(utf8).release().ptr();
        auto at = made_.find(utf8);
        if (at == made_.end()) {
            // A text of many distinct words (a word list, random tokens) starts over rather
            // than hold them all: the cache is there to share, never to grow with the text.
            if (made_.size() >= kMostKept) clear();
            at = made_.emplace(std::string(utf8), strOf(utf8).release().ptr()).first;
        }
        Py_INCREF(at->second);
        return at->second;
    }

private:
    void clear() {
        for (auto& [bytes, str] : made_) Py_DECREF(str);
        made_.clear();
    }
    static constexpr std::size_t kLongest = 24;
    static constexpr std::size_t kMostKept = std::size_t{1} << 16;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const {
            return std::hash<std::string_view>{}(bytes);
        }
    };
    std::unordered_map<std::string, PyObject*, Hash, std::equal_to<>> made_;
};

/// Makes the Word records of a parse, batch by batch; needs the GIL. Consecutive records share
/// what they can: a paragraph's and a sentence's number, and the int where one record ends and
/// the next starts, so a record mostly costs itself, its end and the list's slot.
class WordMaker {
public:
    void Append(py::list& words, std::string_view text, std::span<const WordRecord> records,
                std::span<const CharacterSpan> spans) {
        for (std::size_t k = 0; k < records.size(); ++k) {
            const WordRecord& record = records[k];
            delims_.clear();
            AppendDelims(delims_, record.run(text));
            PyObject* word = PyStructSequence_New(wordType);
            if (word == nullptr) throw py::error_already_set();
            const py::object owned = py::reinterpret_steal<py::object>(word);
            // Each item is set as soon as it is made, so the record owns it if the next fails.
            PyStructSequence_SetItem(word, 0, paragraph_.Of(record.paragraph));
            PyStructSequence_SetItem(word, 1, sentence_.Of(record.sentence));
            PyStructSequence_SetItem(word, 2, strs_.Of(record.word(text)));
            PyStructSequence_SetItem(word, 3, strs_.Of(delims_));
            PyStructSequence_SetItem(word, 4, boundary_.Of(spans[k].start));
            PyStructSequence_SetItem(word, 5, boundary_.Of(spans[k].end));
            PyStructSequence_SetItem(word, 6, Py_NewRef(record.eos ? Py_True : Py_False));
            PyStructSequence_SetItem(word, 7, Py_NewRef(record.eop ? Py_True : Py_False));
            // A record holds only numbers, str and bool, so it is never part of a cycle: the
            // collector need not look at the millions a book makes.
            PyObject_GC_UnTrack(word);
            if (PyList_Append(words.ptr(), word) != 0) throw py::error_already_set();
        }
    }

private:
    /// The int last asked for, made again only when the value changes.
    class LastInt {
    public:
        PyObject* Of(std::int64_t value) {
            if (!made_ || value != value_) {
                PyObject* number = PyLong_FromLongLong(value);
                if (number == nullptr) throw py::error_already_set();
                made_ = py::reinterpret_steal<py::object>(number);
                value_ = value;
            }
            return Py_NewRef(made_.ptr());
        }

    private:
        py::object made_;
        std::int64_t value_ = 0;
    };

    StrCache strs_;
    LastInt paragraph_;
    LastInt sentence_;
    LastInt boundary_;  // a record's start is the end of the one before
    std::string delims_;
};

// ---- scan ----

py::list scan(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    TextArgument argument(text);
    py::list words;
    WordMaker maker;
    SignalWatch watch;
    {
        // The parse runs without the GIL; each batch's records are made with it.
        const py::gil_scoped_release unlocked;
        const std::unique_ptr<TextWindows> windows = argument.Open();
        PieceWalk walk(*windows, *list, [&watch] { watch.Poll(); });
        RecordBatch batch(walk.SizeHint());
        while (const std::size_t count = walk.Next(batch)) {
            const py::gil_scoped_acquire locked;
            SignalWatch::PollHeld();
            maker.Append(words, walk.Piece(), std::span(batch.records.data(), count),
                         std::span(batch.spans.data(), count));
        }
    }
    return words;
}

/// scan for pipe: the walk keeps each batch's records with the text they cover, and the
/// records are made afterwards, the same way.
class ScanWork final : public TextWork {
public:
    void Collect(PieceWalk& walk, const std::function<void()>& poll) override {
        RecordBatch room(walk.SizeHint());
        while (const std::size_t count = walk.Next(room)) {
            Batch& batch = batches_.emplace_back();
            const auto records = std::span(room.records).first(count);
            const std::int32_t from = records.front().start;
            const auto to = static_cast<std::size_t>(records.back().end());
            batch.text.assign(walk.Piece().substr(static_cast<std::size_t>(from),
                                                  to - static_cast<std::size_t>(from)));
            batch.records.assign(records.begin(), records.end());
            for (WordRecord& record : batch.records) record.start -= from;
            batch.spans.assign(room.spans.begin(),
                               room.spans.begin() + static_cast<std::ptrdiff_t>(count));
            poll();
        }
    }

    py::object Finish(const TextArgument&) override {
        py::list words;
        WordMaker maker;
        for (const Batch& batch : batches_) {
            SignalWatch::PollHeld();
            maker.Append(words, batch.text, batch.records, batch.spans);
        }
        return words;
    }

private:
    struct Batch {
        std::string text;
        std::vector<WordRecord> records;
        std::vector<CharacterSpan> spans;
    };
    std::vector<Batch> batches_;
};

// ---- iter_scan ----

/// The Word records of a text a batch at a time, as a list for each next(): iter_scan chains
/// them. Memory holds the batch and the piece of the text it is in, whatever the text's length.
class WordBatches {
public:
    WordBatches(const py::object& text, const py::object& abbreviations, std::int64_t batch)
        : list_(abbreviationsOf(abbreviations)), argument_(text) {
        if (batch < 1) throw py::value_error("batch must be at least 1");
        records_.resize(static_cast<std::size_t>(batch));
        spans_.resize(records_.size());
        const py::gil_scoped_release unlocked;
        windows_ = argument_.Open();
        walk_ = std::make_unique<PieceWalk>(*windows_, *list_, [this] { watch_.Poll(); });
    }

    py::list Next() {
        if (busy_) throw py::value_error("iter_scan's iterator is already running on another thread");
        if (!walk_) throw py::stop_iteration();
        // list(iter_scan(text)) takes every batch without the eval loop, which would run the
        // signal handlers between them.
        SignalWatch::PollHeld();
        busy_ = true;
        std::size_t count = 0;
        try {
            const py::gil_scoped_release unlocked;
            count = walk_->Next(records_, spans_);
        } catch (...) {
            busy_ = false;
            walk_.reset();  // an iterator that raised is done
            throw;
        }
        busy_ = false;
        if (count == 0) {
            walk_.reset();
            windows_.reset();
            throw py::stop_iteration();
        }
        py::list words;
        maker_.Append(words, walk_->Piece(), std::span(records_.data(), count),
                      std::span(spans_.data(), count));
        return words;
    }

private:
    std::shared_ptr<Abbreviations> list_;
    TextArgument argument_;
    std::unique_ptr<TextWindows> windows_;
    std::unique_ptr<PieceWalk> walk_;
    SignalWatch watch_;
    WordMaker maker_;
    std::vector<WordRecord> records_;
    std::vector<CharacterSpan> spans_;
    bool busy_ = false;
};

}  // namespace

std::unique_ptr<TextWork> MakeScanWork() { return std::make_unique<ScanWork>(); }

void AddWordRecords(py::module_& module) {
    wordType = PyStructSequence_NewType(&kWordDesc);
    if (wordType == nullptr) throw py::error_already_set();
    py::object wordClass = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(wordType));
    py::tuple fields(kWordFieldCount);
    for (int k = 0; k < kWordFieldCount; ++k) fields[k] = py::str(kWordFields[k].name);
    wordClass.attr("_fields") = fields;
    wordClass.attr("_asdict") = py::cpp_function(
        [fields](const py::object& self) {
            py::dict asDict;
            for (std::size_t k = 0; k < fields.size(); ++k) asDict[fields[k]] = self[py::int_(k)];
            return asDict;
        },
        py::is_method(wordClass), "The fields as a dict, as a line of --format=jsonl reads.");
    wordClass.attr("__module__") = "clausemill";
    module.attr("Word") = wordClass;
    Py_INCREF(wordType);  // the module keeps the type for the records it makes

    module.def("scan", &scan);

    py::class_<WordBatches>(module, "_WordBatches")
        .def(py::init<const py::object&, const py::object&, std::int64_t>())
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &WordBatches::Next);
}

}  // namespace clausemill::python
