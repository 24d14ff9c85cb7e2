#pragma once
// The text a call of the module is given, made ready for the parse.
//
// A text from Python is a str (any characters, lone surrogates included) or bytes (decoded as a
// text file is). The parse needs CR LF line breaks, so a lone LF or CR is widened to CR LF for
// the parse, and every offset handed back is mapped to an index of the str the caller gave (or,
// for bytes, of decode(bytes)), counting such a break as the one character it is there.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill::python {

namespace py = pybind11;

/// UTF-8 of a str; a lone surrogate is carried as its three-byte form, so every character of
/// the str is one character of the parsed text and comes back unchanged.
std::string utf8Of(PyObject* str);

/// A str from UTF-8 made by utf8Of or by the decoding of text files.
py::str strOf(std::string_view utf8);

bool isBytesLike(const py::handle& value);

/// The bytes of a bytes-like object (bytes, bytearray, memoryview, ...).
std::string bytesOf(const py::handle& value);

/// What the parse takes, and what maps its positions back to the caller's characters. Made in
/// two steps: the constructor with the GIL (it only looks at the object), Prepare without it (the
/// decoding and the line breaks, which walk the whole text). Views point into the caller's str
/// or into this object, which therefore stays where it is made.
class ParsedText {
public:
    explicit ParsedText(const py::handle& value);
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;

    /// Decodes bytes and widens lone line breaks; needs no GIL.
    void Prepare();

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

}  // namespace clausemill::python
