#include "python/text_argument.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <filesystem>

#include "parsing/byte_masks.h"
#include "parsing/text_file.h"

namespace clausemill::python {

namespace {

std::atomic<std::size_t> windowUnits{WalkSizes{}.windowUnits};
std::atomic<std::size_t> pieceBytes{WalkSizes{}.pieceBytes};
std::atomic<std::size_t> threadsFrom{WalkSizes{}.threadsFrom};

// A file's text, read as every text file is.
std::string textOfFile(const std::string& fileSystemName) {
    return ReadTextFile(std::filesystem::path(fileSystemName));
}

// ---- A str's characters ----

/// A str's characters, which may be read without the GIL while the str lives: a str never
/// changes.
struct StrChars {
    explicit StrChars(PyObject* str)
        : kind(PyUnicode_KIND(str)), data(PyUnicode_DATA(str)), length(PyUnicode_GET_LENGTH(str)),
          ascii(PyUnicode_IS_ASCII(str) != 0) {}
    Py_UCS4 at(Py_ssize_t k) const { return PyUnicode_READ(kind, data, k); }

    int kind;
    const void* data;
    Py_ssize_t length;
    bool ascii;
};

/// Writes the UTF-8 of units[from, to) at out, a lone surrogate as its three-byte form, and
/// returns the end.
template <class Unit>
char* writeUtf8(const Unit* units, Py_ssize_t from, Py_ssize_t to, char* out) {
    for (Py_ssize_t k = from; k < to; ++k) {
        const std::uint32_t c = units[k];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

/// Appends the UTF-8 of the characters [from, to) of a str to out.
void appendUtf8(const StrChars& chars, Py_ssize_t from, Py_ssize_t to, std::string& out) {
    if (chars.ascii) {
        out.append(static_cast<const char*>(chars.data) + from, static_cast<std::size_t>(to - from));
        return;
    }
    const std::size_t old = out.size();
    const auto most = static_cast<std::size_t>(chars.kind == PyUnicode_1BYTE_KIND ? 2 : 4);
    out.resize(old + most * static_cast<std::size_t>(to - from));
    char* const begin = out.data() + old;
    char* end = begin;
    switch (chars.kind) {
    case PyUnicode_1BYTE_KIND:
        end = writeUtf8(static_cast<const Py_UCS1*>(chars.data), from, to, begin);
        break;
    case PyUnicode_2BYTE_KIND:
        end = writeUtf8(static_cast<const Py_UCS2*>(chars.data), from, to, begin);
        break;
    default:
        end = writeUtf8(static_cast<const Py_UCS4*>(chars.data), from, to, begin);
        break;
    }
    out.resize(old + static_cast<std::size_t>(end - begin));
}

// ---- Windows ----

/// Whether the line break at text[at] (a CR or an LF) is not half of a CR LF pair.
bool isLoneLineBreak(std::string_view text, std::size_t at) {
    if (text[at] == '\n') return at == 0 || text[at - 1] != '\r';
    return at + 1 == text.size() || text[at + 1] != '\n';
}

/// Whether text holds a line break other than CR LF. Most texts hold none, and 16 bytes at a
/// time tell so; the widening then need not walk them.
bool holdsLoneLineBreak(std::string_view text) {
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        for (std::uint32_t breaks = byte_masks::LineBreakMask(block); breaks != 0;
             breaks &= breaks - 1) {
            if (isLoneLineBreak(text, at + static_cast<std::size_t>(std::countr_zero(breaks)))) {
                return true;
            }
        }
    }
#endif
    for (; at < text.size(); ++at) {
        if ((text[at] == '\r' || text[at] == '\n') && isLoneLineBreak(text, at)) return true;
    }
    return false;
}

/// What both kinds of windows share: the widening of a window's lone line breaks.
class WidenedWindows : public TextWindows {
protected:
    /// Widens the lone line breaks of text from from on, the window just appended as given.
    void widen(std::string& text, std::size_t from, std::vector<std::int64_t>& widened) {
        const std::string_view window = std::string_view(text).substr(from);
        if (holdsLoneLineBreak(window)) {
            for (const std::int64_t at : WidenedLineBreaks(window)) widened.push_back(parsed_ + at);
            std::string normalized = NormalizeLineBreaks(window);
            text.resize(from);
            text.append(normalized);
        }
        parsed_ += static_cast<std::int64_t>(text.size() - from);
    }

    static std::optional<std::string_view> whole(std::string_view text) {
        if (holdsLoneLineBreak(text)) return std::nullopt;
        return text;
    }

private:
    std::int64_t parsed_ = 0;  // bytes of the parsed text before the next window
};

/// A str's windows, its characters encoded as they are read.
class StrWindows final : public WidenedWindows {
public:
    StrWindows(PyObject* str, std::size_t window)
        : chars_(str), window_(static_cast<Py_ssize_t>(window)) {}

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        if (at_ >= chars_.length) return false;
        Py_ssize_t to = std::min(chars_.length, at_ + window_);
        if (to < chars_.length && chars_.at(to - 1) == '\r' && chars_.at(to) == '\n') ++to;
        const std::size_t from = text.size();
        appendUtf8(chars_, at_, to, text);
        at_ = to;
        widen(text, from, widened);
        return true;
    }
    std::size_t Size() const override { return static_cast<std::size_t>(chars_.length); }
    std::optional<std::string_view> Whole() override {
        if (!chars_.ascii || at_ > 0) return std::nullopt;
        return whole(std::string_view(static_cast<const char*>(chars_.data),
                                      static_cast<std::size_t>(chars_.length)));
    }

private:
    StrChars chars_;
    Py_ssize_t window_;
    Py_ssize_t at_ = 0;
};

/// The windows of a text already decoded to UTF-8.
class Utf8Windows final : public WidenedWindows {
public:
    Utf8Windows(std::string_view utf8, std::size_t window) : utf8_(utf8), window_(window) {}

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        if (at_ >= utf8_.size()) return false;
        std::size_t to = std::min(utf8_.size(), at_ + window_);
        while (to < utf8_.size() && (static_cast<unsigned char>(utf8_[to]) & 0xC0) == 0x80) ++to;
        if (to < utf8_.size() && utf8_[to - 1] == '\r' && utf8_[to] == '\n') ++to;
        const std::size_t from = text.size();
        text.append(utf8_.substr(at_, to - at_));
        at_ = to;
        widen(text, from, widened);
        return true;
    }
    std::size_t Size() const override { return utf8_.size(); }
    std::optional<std::string_view> Whole() override {
        if (at_ > 0) return std::nullopt;
        return whole(utf8_);
    }

private:
    std::string_view utf8_;
    std::size_t window_;
    std::size_t at_ = 0;
};

}  // namespace

std::string textOfBytes(std::string_view bytes) { return DecodeTextBytes(bytes); }

WalkSizes CurrentWalkSizes() { return {windowUnits.load(), pieceBytes.load(), threadsFrom.load()}; }

void SetWalkSizes(WalkSizes sizes) {
    windowUnits = std::clamp<std::size_t>(sizes.windowUnits, 1, std::size_t{1} << 30);
    pieceBytes = std::clamp<std::size_t>(sizes.pieceBytes, 1, std::size_t{1} << 30);
    threadsFrom = sizes.threadsFrom;
}

std::string utf8Of(PyObject* str) {
    if (PyUnicode_READY(str) != 0) throw py::error_already_set();
    const StrChars chars(str);
    std::string utf8;
    appendUtf8(chars, 0, chars.length, utf8);
    return utf8;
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

TextArgument::TextArgument(const py::handle& value) {
    if (PyUnicode_Check(value.ptr())) {
        // A str made by the old API has its characters in place only once made ready.
        if (PyUnicode_READY(value.ptr()) != 0) throw py::error_already_set();
        kind_ = Kind::Str;
        str_ = py::reinterpret_borrow<py::object>(value);
    } else if (isBytesLike(value)) {
        kind_ = Kind::Bytes;
        data_ = bytesOf(value);
    } else if (PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value.ptr())),
                                      "__fspath__") != 0) {
        kind_ = Kind::Path;
        // The file system's own bytes name the file, whatever characters the name has.
        PyObject* name = nullptr;
        if (PyUnicode_FSConverter(value.ptr(), &name) == 0) throw py::error_already_set();
        const py::object owned = py::reinterpret_steal<py::object>(name);
        data_.assign(PyBytes_AS_STRING(name), static_cast<std::size_t>(PyBytes_GET_SIZE(name)));
    } else {
        throw py::type_error("text must be str, bytes or os.PathLike, not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    }
}

TextArgument::~TextArgument() = default;

std::unique_ptr<TextWindows> TextArgument::Open() {
    switch (kind_) {
    case Kind::Str:
        return std::make_unique<StrWindows>(str_.ptr(), CurrentWalkSizes().windowUnits);
    case Kind::Bytes:
        decoded_ = textOfBytes(data_);
        break;
    case Kind::Path:
        decoded_ = textOfFile(data_);
        break;
    }
    std::string().swap(data_);
    return std::make_unique<Utf8Windows>(decoded_, CurrentWalkSizes().windowUnits);
}

py::str TextArgument::Source() const {
    return kind_ == Kind::Str ? py::reinterpret_borrow<py::str>(str_) : strOf(decoded_);
}

}  // namespace clausemill::python
