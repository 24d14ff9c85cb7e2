#include "python/text_argument.h"

#include <cstring>
#include <limits>

#include "parsing/text_file.h"

namespace clausemill::python {

namespace {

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

}  // namespace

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

py::str strOf(std::string_view utf8) {
    PyObject* str = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()),
                                         "surrogatepass");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(str);
}

bool isBytesLike(const py::handle& value) { return PyObject_CheckBuffer(value.ptr()) != 0; }

std::string bytesOf(const py::handle& value) {
    Py_buffer view;
    if (PyObject_GetBuffer(value.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    std::string bytes(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    PyBuffer_Release(&view);
    return bytes;
}

ParsedText::ParsedText(const py::handle& value)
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

void ParsedText::Prepare() {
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

}  // namespace clausemill::python
