// The module's Word records and the calls that make them.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/record_walk.h"
#include "python/text_argument.h"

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
    ~StrCache() {
        for (auto& [bytes, str] : made_) Py_DECREF(str);
    }
    /// A new reference to the str of the UTF-8 bytes.
    PyObject* Of(std::string_view utf8) {
        if (utf8.size() > kLongest) return strOf(utf8).release().ptr();
        auto at = made_.find(utf8);
        if (at == made_.end()) {
            at = made_.emplace(std::string(utf8), strOf(utf8).release().ptr()).first;
        }
        Py_INCREF(at->second);
        return at->second;
    }

private:
    static constexpr std::size_t kLongest = 24;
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

// ---- The calls ----

py::list scan(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    py::list words;
    WordMaker maker;
    {
        // The parse runs without the GIL; each batch's records are made with it.
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        walkRecords(parsed, *list,
                    [&](std::span<const WordRecord> records,
                        std::span<const CharacterSpan> spans) {
                        const py::gil_scoped_acquire locked;
                        maker.Append(words, parsed.Text(), records, spans);
                    });
    }
    return words;
}

}  // namespace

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
}

}  // namespace clausemill::python
