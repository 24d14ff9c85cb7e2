// The native part of the Python package clausemill: the parse of a text from Python, as the
// window and the command line parse it, through the record stream and renderings of report/.
//
// A text from Python is a str (any characters, lone surrogates included) or bytes (decoded as a
// text file is). The parse needs CR LF line breaks, so a lone LF or CR is widened to CR LF for
// the parse, and every offset handed back is mapped to an index of the str the caller gave (or,
// for bytes, of decode(bytes)), counting such a break as the one character it is there.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/piece_offsets.h"
#include "report/record_scanner.h"
#include "report/rendering.h"
#include "report/report_text.h"
#include "report/sample_text.h"
#include "python/tuning_module.h"

namespace py = pybind11;

namespace clausemill {
namespace {

// ---- Texts ----

/// UTF-8 of a str; a lone surrogate is carried as its three-byte form, so every character of
/// the str is one character of the parsed text and comes back unchanged.
std::string utf8Of(PyObject* str) {
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size)) {
        return std::string(utf8, static_cast<std::size_t>(size));
    }
    PyErr_Clear();
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(str, "utf-8", "surrogatepass"));
    if (!bytes) throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

/// A str from UTF-8 made by utf8Of or by the decoding of text files.
py::str strOf(std::string_view utf8) {
    PyObject* str = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()),
                                         "surrogatepass");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(str);
}

bool isBytesLike(const py::handle& value) { return PyObject_CheckBuffer(value.ptr()) != 0; }

/// The bytes of a bytes-like object (bytes, bytearray, memoryview, ...).
std::string bytesOf(const py::handle& value) {
    Py_buffer view;
    if (PyObject_GetBuffer(value.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    std::string bytes(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    PyBuffer_Release(&view);
    return bytes;
}

/// Whether text holds a line break other than CR LF. Most texts hold none, and memchr tells so
/// at memory speed; WidenedLineBreaks then need not walk them.
bool holdsLoneLineBreak(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    auto next = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    for (const char* lf = next(begin, '\n'); lf != nullptr; lf = next(lf + 1, '\n')) {
        if (lf == begin || lf[-1] != '\r') return true;
    }
    for (const char* cr = next(begin, '\r'); cr != nullptr; cr = next(cr + 1, '\r')) {
        if (cr + 1 == end || cr[1] != '\n') return true;
    }
    return false;
}

/// What the parse takes, and what maps its positions back to the caller's characters. Made in
/// two steps: the constructor with the GIL (it only looks at the object), Prepare without it (the
/// decoding and the line breaks, which walk the whole text). Views point into the caller's str
/// or into this object, which therefore stays where it is made.
class ParsedText {
public:
    explicit ParsedText(const py::handle& value)
        : owner_(py::reinterpret_borrow<py::object>(value)) {
        if (PyUnicode_Check(value.ptr())) {
            Py_ssize_t size = 0;
            if (const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size)) {
                // The str's own UTF-8, kept by the str, which owner_ keeps.
                decoded_ = std::string_view(utf8, static_cast<std::size_t>(size));
            } else {
                PyErr_Clear();
                storage_ = utf8Of(value.ptr());
                decoded_ = storage_;
            }
        } else if (isBytesLike(value)) {
            storage_ = bytesOf(value);  // a copy: a bytearray may change once the GIL is let go
            fromBytes_ = true;
        } else {
            throw py::type_error("text must be str or bytes, not " +
                                 std::string(Py_TYPE(value.ptr())->tp_name));
        }
    }
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    /// Decodes bytes and widens lone line breaks; needs no GIL.
    void Prepare() {
        if (fromBytes_) {
            storage_ = DecodeTextBytes(storage_);
            decoded_ = storage_;
        }
        text_ = decoded_;
        if (holdsLoneLineBreak(decoded_)) {
            widened_ = WidenedLineBreaks(decoded_);
            normalized_ = NormalizeLineBreaks(decoded_);
            text_ = normalized_;
        }
        // The scanner's positions are 32-bit.
        if (text_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw py::value_error("text too long: at most 2147483647 bytes of UTF-8 (line "
                                  "breaks counted as CR LF) are parsed at once");
        }
    }

    /// What the parse reads: the text with CR LF line breaks.
    std::string_view Text() const { return text_; }
    /// The offsets in Text() of the CR LF pairs that stand for one character (see
    /// WidenedLineBreaks).
    const std::vector<std::int64_t>& Widened() const { return widened_; }
    /// The caller's str, or for bytes the str they decode to.
    py::str Source() const {
        return fromBytes_ ? strOf(decoded_) : py::reinterpret_borrow<py::str>(owner_);
    }

private:
    py::object owner_;
    bool fromBytes_ = false;
    std::string storage_;       // the text's UTF-8 when it is not the str's own
    std::string_view decoded_;  // the caller's text as UTF-8, line breaks as given
    std::string normalized_;    // the text with widened line breaks, when it has lone ones
    std::string_view text_;
    std::vector<std::int64_t> widened_;
};

// ---- Abbreviation lists ----

/// An abbreviation list as Python holds it: the entries in the order given (what a pickle
/// keeps, since sorting them again gives the very same order), the sorted list the parse
/// reads, and the filter of entry starts every parse with it shares.
struct Abbreviations {
    std::vector<std::string> given;
    AbbreviationList sorted;
    std::shared_ptr<const AbbreviationStarts> starts;
    std::optional<std::string> source;  // "built-in", the file read, or none

    void assign(std::vector<std::string> entries) {
        given = std::move(entries);
        sorted.Clear();
        for (const std::string& entry : given) sorted.Append(entry);
        sorted.Sort();
        starts = std::make_shared<const AbbreviationStarts>(sorted);
    }
};

std::shared_ptr<Abbreviations> builtInAbbreviations() {
    static const std::shared_ptr<Abbreviations> builtIn = [] {
        auto list = std::make_shared<Abbreviations>();
        list->assign(std::vector<std::string>(DefaultAbbreviations.begin(),
                                              DefaultAbbreviations.end()));
        list->source = "built-in";
        return list;
    }();
    return builtIn;
}

std::vector<std::string> entriesOf(const py::handle& iterable) {
    if (PyUnicode_Check(iterable.ptr()) || isBytesLike(iterable)) {
        throw py::type_error("abbreviations must be an iterable of str entries, not one "
                             "text; AbbreviationList.from_file(path) reads a file");
    }
    std::vector<std::string> entries;
    for (const py::handle entry : py::iter(iterable)) {
        if (!PyUnicode_Check(entry.ptr())) {
            throw py::type_error("an abbreviation entry must be str, not " +
                                 std::string(Py_TYPE(entry.ptr())->tp_name));
        }
        entries.push_back(utf8Of(entry.ptr()));
    }
    return entries;
}

/// The list a call was given: None for the built-in entries, an AbbreviationList, or any
/// iterable of str.
std::shared_ptr<Abbreviations> abbreviationsOf(const py::handle& value) {
    if (value.is_none()) return builtInAbbreviations();
    if (py::isinstance<Abbreviations>(value)) return value.cast<std::shared_ptr<Abbreviations>>();
    auto list = std::make_shared<Abbreviations>();
    list->assign(entriesOf(value));
    return list;
}

std::shared_ptr<Abbreviations> abbreviationsFromFile(const py::object& path) {
    // The file system's own bytes open the file (any name Python can give works); the name the
    // list tells is the str of them.
    const py::module_ os = py::module_::import("os");
    const std::string bytes = os.attr("fsencode")(path).cast<std::string>();
    const py::str name = os.attr("fsdecode")(path);
    AbbreviationList lines;
    {
        py::gil_scoped_release unlocked;
        lines.LoadFromFile(std::filesystem::path(bytes));
    }
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(lines.Count()));
    for (std::int32_t k = 0; k < lines.Count(); ++k) entries.push_back(lines[k]);
    auto list = std::make_shared<Abbreviations>();
    list->assign(std::move(entries));
    list->source = utf8Of(name.ptr());
    return list;
}

// ---- Records ----

/// A record's bounds as indices of the caller's characters: the code point offsets of
/// --format=jsonl, counted by the same cursor.
using CharacterSpan = CodePointCursor::Span;

/// Walks the parse of a text and hands consume(records, spans) the records in batches of some
/// thousand words, each with its bounds in characters of the caller's text.
template <class Consume>
void walkRecords(const ParsedText& parsed, const Abbreviations& abbreviations, Consume consume) {
    RecordScanner scanner(parsed.Text(), abbreviations.sorted, abbreviations.starts);
    const PieceContext whole{true, true, 0, 0, parsed.Widened()};
    CodePointCursor cursor(whole, parsed.Text());
    std::vector<WordRecord> records(8192);
    std::vector<CharacterSpan> spans(records.size());
    while (const std::size_t count = scanner.Next(records)) {
        for (std::size_t k = 0; k < count; ++k) spans[k] = cursor.Of(records[k]);
        consume(std::span<const WordRecord>(records.data(), count),
                std::span<const CharacterSpan>(spans.data(), count));
    }
}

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

/// Whitespace a sentence does not end in, as --format=sentences trims it.
bool isTrailingSpace(Py_UCS4 c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

py::list sentences(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    // Each sentence from its first word to the end of its last word's delimiters, in
    // characters of the caller's text.
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        std::int64_t start = -1;  // of the open sentence's first word
        std::int64_t end = 0;     // of the last word's delimiters
        walkRecords(parsed, *list,
                    [&](std::span<const WordRecord> records,
                        std::span<const CharacterSpan> spans) {
                        for (std::size_t k = 0; k < records.size(); ++k) {
                            if (start < 0) start = spans[k].start;
                            end = spans[k].end;
                            if (records[k].eos) {
                                bounds.emplace_back(start, end);
                                start = -1;
                            }
                        }
                    });
        if (start >= 0) bounds.emplace_back(start, end);  // the text ends inside a sentence
    }
    const py::str source = parsed.Source();
    py::list out(bounds.size());
    for (std::size_t k = 0; k < bounds.size(); ++k) {
        auto [start, end] = bounds[k];
        while (end > start && isTrailingSpace(PyUnicode_ReadChar(source.ptr(), end - 1))) --end;
        PyObject* sentence = PyUnicode_Substring(source.ptr(), start, end);
        if (sentence == nullptr) throw py::error_already_set();
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), sentence);
    }
    return out;
}

py::str report(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    std::string out;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        const std::unique_ptr<Rendering> rendering = MakeReportTextRendering(false);
        RenderText(parsed.Text(), list->sorted, *rendering, parsed.Widened(),
                   [&out](std::string_view piece) { out.append(piece); });
    }
    return strOf(out);
}

py::dict stats(const py::object& text, const py::object& abbreviations) {
    const std::shared_ptr<Abbreviations> list = abbreviationsOf(abbreviations);
    ParsedText parsed(text);
    ParseSummary summary;
    {
        py::gil_scoped_release unlocked;
        parsed.Prepare();
        summary = SummarizeText(parsed.Text(), list->sorted, parsed.Widened());
    }
    py::dict lengths;
    for (const auto& [length, count] : summary.SentenceLengths()) lengths[py::int_(length)] = count;
    py::dict result;
    result["paragraphs"] = summary.Paragraphs();
    result["sentences"] = summary.Sentences();
    result["words"] = summary.Words();
    result["characters"] = summary.Characters();
    result["words_per_sentence_mean"] = summary.MeanWordsPerSentence();
    result["words_per_sentence_median"] = summary.MedianWordsPerSentence();
    result["words_per_sentence_longest"] = summary.LongestSentence();
    result["abbreviation_source"] = list->source ? py::object(strOf(*list->source)) : py::none();
    result["abbreviation_entries"] = list->sorted.Count();
    result["sentence_lengths"] = lengths;
    return result;
}

py::str decode(const py::object& data) {
    if (!isBytesLike(data)) {
        throw py::type_error("data must be bytes, not " +
                             std::string(Py_TYPE(data.ptr())->tp_name));
    }
    return strOf(DecodeTextBytes(bytesOf(data)));
}

}  // namespace
}  // namespace clausemill

PYBIND11_MODULE(_clausemill, module) {
    using namespace clausemill;
    module.doc() = "The native part of the clausemill package; use clausemill itself.";
    module.attr("__version__") = CLAUSEMILL_VERSION;

    // Named as the package exports them, so they print and pickle as clausemill.X.
    static py::exception<FileOpenError> fileOpenError(module, "FileOpenError", PyExc_OSError);
    fileOpenError.attr("__module__") = "clausemill";
    // "Cannot open file PATH: REASON", as the command line says it, when a reason is known.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const FileOpenError& error) {
            std::string message = error.what();
            if (!error.reason().empty()) message += ": " + error.reason();
            fileOpenError(message.c_str());
        }
    });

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

    py::tuple defaults(DefaultAbbreviations.size());
    for (std::size_t k = 0; k < DefaultAbbreviations.size(); ++k) {
        defaults[k] = py::str(std::string(DefaultAbbreviations[k]));
    }
    module.attr("DEFAULT_ABBREVIATIONS") = defaults;
    module.attr("SAMPLE_TEXT") = strOf(SampleText());

    py::class_<Abbreviations, std::shared_ptr<Abbreviations>> abbreviationList(
        module, "AbbreviationList",
        "An abbreviation list, sorted as the window sorts it: ASCII letters without case, "
        "punctuation before digits before letters before other characters, a text before the "
        "longer ones it begins. Entries match the text exactly, case included. Immutable.");
    abbreviationList.attr("__module__") = "clausemill";
    abbreviationList
        .def(py::init([](const py::object& entries) {
                 auto list = std::make_shared<Abbreviations>();
                 if (!entries.is_none()) list->assign(entriesOf(entries));
                 return list;
             }),
             py::arg("entries") = py::none(),
             "The entries of an iterable of str, kept as given (duplicates included), sorted.")
        .def_static("from_file", &abbreviationsFromFile, py::arg("path"),
                    "The lines of a text file, one entry a line, decoded as a text file is; "
                    "raises FileOpenError (an OSError) when it cannot be read.")
        .def_property_readonly(
            "source",
            [](const Abbreviations& list) -> py::object {
                return list.source ? py::object(strOf(*list.source)) : py::none();
            },
            "'built-in', the file read, or None for entries given.")
        .def("__len__", [](const Abbreviations& list) { return list.sorted.Count(); })
        .def("__getitem__",
             [](const Abbreviations& list, std::int64_t index) {
                 const std::int64_t count = list.sorted.Count();
                 if (index < 0) index += count;
                 if (index < 0 || index >= count) throw py::index_error("entry index out of range");
                 return strOf(list.sorted[static_cast<std::int32_t>(index)]);
             })
        .def("__contains__",
             [](const Abbreviations& list, const py::object& entry) {
                 if (!PyUnicode_Check(entry.ptr())) return false;
                 // Find compares without case; the resolver matches with case.
                 const std::string key = utf8Of(entry.ptr());
                 std::int32_t index = 0;
                 if (!list.sorted.Find(key, index)) return false;
                 for (std::int32_t k = index; k < list.sorted.Count(); ++k) {
                     if (CompareAbbreviations(list.sorted[k], key) != 0) break;
                     if (list.sorted[k] == key) return true;
                 }
                 for (std::int32_t k = index - 1; k >= 0; --k) {
                     if (CompareAbbreviations(list.sorted[k], key) != 0) break;
                     if (list.sorted[k] == key) return true;
                 }
                 return false;
             })
        .def("__eq__",
             [](const Abbreviations& list, const py::object& other) -> py::object {
                 if (!py::isinstance<Abbreviations>(other)) {
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 }
                 const auto& that = other.cast<const Abbreviations&>();
                 if (that.sorted.Count() != list.sorted.Count()) return py::bool_(false);
                 for (std::int32_t k = 0; k < list.sorted.Count(); ++k) {
                     if (list.sorted[k] != that.sorted[k]) return py::bool_(false);
                 }
                 return py::bool_(true);
             })
        .def("__repr__",
             [](const Abbreviations& list) {
                 py::list entries;
                 for (std::int32_t k = 0; k < list.sorted.Count(); ++k) {
                     entries.append(strOf(list.sorted[k]));
                 }
                 return "AbbreviationList(" + py::repr(entries).cast<std::string>() + ")";
             })
        .def(py::pickle(
            [](const Abbreviations& list) {
                py::list given;
                for (const std::string& entry : list.given) given.append(strOf(entry));
                return py::make_tuple(given, list.source ? py::object(strOf(*list.source))
                                                         : py::none());
            },
            [](const py::tuple& state) {
                auto list = std::make_shared<Abbreviations>();
                list->assign(entriesOf(state[0]));
                if (!state[1].is_none()) list->source = utf8Of(state[1].ptr());
                return list;
            }));

    // The package's own functions (clausemill/__init__.py) wrap these, with their documentation.
    module.def("scan", &scan);
    module.def("sentences", &sentences);
    module.def("report", &report);
    module.def("stats", &stats);
    module.def("decode", &decode);
    AddTuningCalls(module, [](const py::handle& value) {
        const std::shared_ptr<Abbreviations> list = abbreviationsOf(value);
        return std::shared_ptr<const AbbreviationList>(list, &list->sorted);
    });
}
