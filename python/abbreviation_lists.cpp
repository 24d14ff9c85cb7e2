/*
 * Turns what Python passes as abbreviations into shared Abbreviations objects, and shows them to
 * Python as the immutable AbbreviationList type. Entries come from the defaults, an iterable, a
 * file or a pickle, and they all go through assign, which derives the sorted list and the parse
 * helpers from them; source is set afterwards, as assign leaves it alone. The Python type's
 * methods reach their list through heldList, and calls that take a list as an argument reach
 * theirs through abbreviationsOf.
 */
#include "python/abbreviation_lists.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "python/module_parts.h"
#include "python/text_argument.h"

namespace clausemill::python {

namespace {

// Built on the first call and shared from then on: later calls return the same object, so a caller
// that altered it would alter the defaults for the others too.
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
    // A str is itself an iterable of str, so without this test "Dr." would become the three
    // entries "D", "r" and ".".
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

std::shared_ptr<Abbreviations> abbreviationsFromFile(const py::object& path) {
    // The file system's own bytes open the file (any name Python can give works); the name the
    // list tells is the str of them.
    const py::module_ os = py::module_::import("os");
    const std::string bytes = os.attr("fsencode")(path).cast<std::string>();
    const py::str name = os.attr("fsdecode")(path);
    AbbreviationList lines;
    {
        // The load works on C++ objects alone, so other Python threads may run meanwhile. The os
        // calls stand before this block because they need the GIL, which the end of the block
        // takes back, also when the load throws.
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

/// The list an AbbreviationList object holds. One made by AbbreviationList.__new__ alone, or by
/// a pickle that names the class without its state, holds none; pybind11 would hand out
/// uninitialised memory for it, so it is refused here, and every use of a list comes here.
std::shared_ptr<Abbreviations> heldList(const py::handle& object) {
    auto* const instance = reinterpret_cast<py::detail::instance*>(object.ptr());
    const py::detail::value_and_holder held = instance->get_value_and_holder(
        py::detail::get_type_info(typeid(Abbreviations)), false);
    if (!held || !held.holder_constructed()) {
        throw py::type_error("this AbbreviationList holds no list: it was made by __new__ "
                             "alone, not by AbbreviationList(entries) or from_file");
    }
    // Returns a copy of the holder, so the caller shares ownership and the list can outlive the
    // Python object.
    return held.holder<std::shared_ptr<Abbreviations>>();
}

/// The entries as sorted, as str.
py::list sortedEntries(const Abbreviations& list) {
    // A new Python list on each call, so what __iter__ walks is a snapshot with its own strings.
    py::list entries;
    for (std::int32_t k = 0; k < list.sorted.Count(); ++k) entries.append(strOf(list.sorted[k]));
    return entries;
}

}  // namespace

// Replaces the entries and rebuilds what depends on them. The order matters: sorted is filled from
// given and sorted, and only then are starts and cuts built from it. Changing given or sorted
// elsewhere would leave the other fields describing the old entries.
void Abbreviations::assign(std::vector<std::string> entries) {
    given = std::move(entries);
    sorted.Clear();
    for (const std::string& entry : given) sorted.Append(entry);
    sorted.Sort();
    starts = std::make_shared<const AbbreviationStarts>(sorted);
    cuts = std::make_shared<const PieceCuts>(sorted);
    // An entry such as "e.g.\nfoo" sets this, an empty list does not. When set, TextPiece must
    // look for widened line breaks inside words.
    breaksLines = std::any_of(given.begin(), given.end(), [](const std::string& entry) {
        return entry.find_first_of("\r\n") != std::string::npos;
    });
}

std::shared_ptr<Abbreviations> abbreviationsOf(const py::handle& value) {
    if (value.is_none()) return builtInAbbreviations();
    // Must come before the general case: an AbbreviationList can be iterated too, and entriesOf
    // would then build a second list that lacks its source.
    if (py::isinstance<Abbreviations>(value)) return heldList(value);
    auto list = std::make_shared<Abbreviations>();
    list->assign(entriesOf(value));
    return list;
}

void AddAbbreviationLists(py::module_& module) {
    py::tuple defaults(DefaultAbbreviations.size());
    for (std::size_t k = 0; k < DefaultAbbreviations.size(); ++k) {
        defaults[k] = py::str(std::string(DefaultAbbreviations[k]));
    }
    module.attr("DEFAULT_ABBREVIATIONS") = defaults;

    py::class_<Abbreviations, std::shared_ptr<Abbreviations>> abbreviationList(
        module, "AbbreviationList",
        "An abbreviation list, sorted as the window sorts it: ASCII letters without case, "
        "punctuation before digits before letters before other characters, a text before the "
        "longer ones it begins. Entries match the text exactly, case included. Immutable.");
    abbreviationList.attr("__module__") = "clausemill";
    abbreviationList
        .def(py::init([](const py::object& entries) {
                 auto list = std::make_shared<Abbreviations>();
                 // None means no entries here, whereas abbreviationsOf takes None for the built-in
                 // ones.
                 list->assign(entries.is_none() ? std::vector<std::string>() : entriesOf(entries));
                 return list;
             }),
             py::arg("entries") = py::none(),
             "The entries of an iterable of str, kept as given (duplicates included), sorted.")
        .def_static("from_file", &abbreviationsFromFile, py::arg("path"),
                    "The lines of a text file, one entry a line, decoded as a text file is; "
                    "raises FileOpenError (an OSError) when it cannot be read.")
        .def_property_readonly(
            "source",
            [](const py::object& self) -> py::object {
                const std::shared_ptr<Abbreviations> list = heldList(self);
                return list->source ? py::object(strOf(*list->source)) : py::none();
            },
            "'built-in', the file read, or None for entries given.")
        .def("__len__", [](const py::object& self) { return heldList(self)->sorted.Count(); })
        .def("__iter__",
             [](const py::object& self) { return py::iter(sortedEntries(*heldList(self))); })
        .def("__getitem__",
             [](const py::object& self, std::int64_t index) {
                 // The temporary shared_ptr ends with this statement; the reference stays valid
                 // because self holds the list throughout the call.
                 const Abbreviations& list = *heldList(self);
                 const std::int64_t count = list.sorted.Count();
                 // With 3 entries, -1 becomes 2, while -4 becomes -1 and is refused below.
                 if (index < 0) index += count;
                 if (index < 0 || index >= count) throw py::index_error("entry index out of range");
                 return strOf(list.sorted[static_cast<std::int32_t>(index)]);
             })
        .def("__contains__",
             [](const py::object& self, const py::object& entry) {
                 const Abbreviations& list = *heldList(self);
                 if (!PyUnicode_Check(entry.ptr())) return false;
                 // Find compares without case; the resolver matches with case.
                 const std::string key = utf8Of(entry.ptr());
                 std::int32_t index = 0;
                 // A hit only says that some entry equals the key when case is ignored. Entries
                 // that compare equal stand side by side after sorting, so the exact one, if there
                 // is any, lies in the run around index.
                 if (!list.sorted.Find(key, index)) return false;
                 for (std::int32_t k = index; k < list.sorted.Count(); ++k) {
                     if (CompareAbbreviations(list.sorted[k], key) != 0) break;
                     if (list.sorted[k] == key) return true;
                 }
                 // The hit may be in the middle of the run. If "DR.", "Dr." and "dr." stood at 4,
                 // 5 and 6 and Find gave 5 for "DR.", the first loop would see 5 and 6, and this
                 // one would find 4.
                 for (std::int32_t k = index - 1; k >= 0; --k) {
                     if (CompareAbbreviations(list.sorted[k], key) != 0) break;
                     if (list.sorted[k] == key) return true;
                 }
                 return false;
             })
        .def("__eq__",
             [](const py::object& self, const py::object& other) -> py::object {
                 if (!py::isinstance<Abbreviations>(other)) {
                     // Lets Python ask the other operand and then fall back to identity, so
                     // comparing with a plain list gives False and no error.
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 }
                 const Abbreviations& list = *heldList(self);
                 const Abbreviations& that = *heldList(other);
                 // Equality looks at the sorted entries with case, not at source or the order
                 // given: ["b.", "a."] equals ["a.", "b."], but a repeated entry makes a
                 // difference.
                 if (that.sorted.Count() != list.sorted.Count()) return py::bool_(false);
                 for (std::int32_t k = 0; k < list.sorted.Count(); ++k) {
                     if (list.sorted[k] != that.sorted[k]) return py::bool_(false);
                 }
                 return py::bool_(true);
             })
        .def("__repr__",
             [](const py::object& self) {
                 const py::list entries = sortedEntries(*heldList(self));
                 return "AbbreviationList(" + py::repr(entries).cast<std::string>() + ")";
             })
        .def(py::pickle(
            [](const py::object& self) {
                // The state is the entries as given and the source; the derived fields are left
                // out, since assign makes them again on loading.
                const Abbreviations& list = *heldList(self);
                py::list given;
                for (const std::string& entry : list.given) given.append(strOf(entry));
                return py::make_tuple(given, list.source ? py::object(strOf(*list.source))
                                                         : py::none());
            },
            [](const py::tuple& state) {
                auto list = std::make_shared<Abbreviations>();
                // Loaded entries pass the same type checks as those given to the constructor. An
                // unpickled built-in list keeps its source but is an object apart from the shared
                // one.
                list->assign(entriesOf(state[0]));
                if (!state[1].is_none()) list->source = utf8Of(state[1].ptr());
                return list;
            }));
}

}  // namespace clausemill::python
