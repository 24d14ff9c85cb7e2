#pragma once
// The text a call of the module is given, read a window at a time as the parse reads it.
//
// A text from Python is a str (any characters, lone surrogates included), bytes (decoded as a
// text file is) or an os.PathLike (the file, read as a text file is). The parse needs CR LF
// line breaks, so a lone LF or CR is widened to CR LF for the parse, and every offset handed
// back is an index of the str the caller gave (or of the str that the bytes or the file decode
// to), counting such a break as the one character it is there.

#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill::python {

namespace py = pybind11;

/// UTF-8 of a str; a lone surrogate is carried as its three-byte form, so every character of
/// the str is one character of the parsed text and comes back unchanged. Leaves nothing cached
/// on the str.
std::string utf8Of(PyObject* str);

/// A str from UTF-8 made by utf8Of or by the decoding of text files.
py::str strOf(std::string_view utf8);

bool isBytesLike(const py::handle& value);

/// The bytes of a bytes-like object (bytes, bytearray, memoryview, ...).
std::string bytesOf(const py::handle& value);

/// The text bytes stand for, decoded as a text file is, as UTF-8: the one decoding the
/// module's bytes and files go through.
std::string textOfBytes(std::string_view bytes);

/// How much of a text a walk takes at a time: the characters of a str (bytes of a decoded text)
/// a window reads, and the bytes a piece holds at least where the text allows. Large enough to
/// spread the work of each, small enough that a few of them cost little memory. And the length
/// of a text (characters or bytes) from which scan_columns parses its pieces on several
/// threads. The module's tests make them all small, so that every case crosses their bounds.
struct WalkSizes {
    std::size_t windowUnits = std::size_t{1} << 20;
    std::size_t pieceBytes = std::size_t{1} << 20;
    std::size_t threadsFrom = std::size_t{4} << 20;
};
/// The sizes in force, which _set_walk_sizes changes.
WalkSizes CurrentWalkSizes();
void SetWalkSizes(WalkSizes sizes);

/// A text as the parse reads it, a window at a time: UTF-8 with CR LF line breaks. A window
/// ends between two characters, never between the CR and the LF of a pair.
class TextWindows {
public:
    virtual ~TextWindows() = default;
    /// Appends the next window to text, and to widened the offsets (from the whole parsed
    /// text's start) of the CR LF pairs in it that stand for one character, a lone LF or CR.
    /// Returns false, appending nothing, once the text has ended. Needs no GIL.
    virtual bool Read(std::string& text, std::vector<std::int64_t>& widened) = 0;
    /// The text's length as given, characters of a str or bytes of a decoded text: what the
    /// walk will read, to size what it keeps.
    virtual std::size_t Size() const = 0;
    /// The whole text, when it is already what the parse reads (the bytes of an ASCII str or of
    /// a decoded text, with no lone line break): the walk then takes its pieces from it as
    /// they stand, copying nothing. nullopt otherwise, and once Read was called.
    virtual std::optional<std::string_view> Whole() = 0;
};

/// A call's text argument. Made with the GIL, which it needs only there and in Source; Open
/// runs without it.
class TextArgument {
public:
    /// Looks at the object only: a str is kept, bytes are copied (a bytearray may change once
    /// the GIL is let go), a path's file-system name is taken. TypeError for anything else.
    explicit TextArgument(const py::handle& value);
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;
    ~TextArgument();

    /// The text's windows, once: bytes are decoded and a file is read here (FileOpenError when
    /// it cannot be). The windows read this object, which must outlive them.
    std::unique_ptr<TextWindows> Open();

    /// After Open: the str the offsets index, the caller's own or the decoded text's.
    py::str Source() const;

    /// The text's size as given: characters of a str, bytes of bytes; 0 for a file, whose
    /// size is not known before it is read.
    std::size_t SizeHint() const {
        return kind_ == Kind::Str ? static_cast<std::size_t>(PyUnicode_GET_LENGTH(str_.ptr()))
               : kind_ == Kind::Bytes ? data_.size()
                                      : 0;
    }

private:
    enum class Kind { Str, Bytes, Path };
    Kind kind_;
    py::object str_;       // a str given
    std::string data_;     // bytes given, or a path's file-system name
    std::string decoded_;  // the text of bytes or of a file, as UTF-8
};

}  // namespace clausemill::python
