#include "parsing/text_file.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parsing/byte_masks.h"
#include "parsing/utf8.h"

namespace clausemill {

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; 0xA0..0xFF are the code points of the same value. The five
// bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls
// of the same value, so no byte of a file is lost.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,   // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,   // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};  // 0x98

constexpr char32_t cp1252CodePoint(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b};
}

constexpr std::size_t utf8Length(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}


bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Length of the leading run of ASCII bytes, 32 at a time: book-sized English texts are almost
// all ASCII, and this loop is what makes their decoding cheap.
std::size_t asciiPrefixLength(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, p + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHighBits) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no
// truncated sequence at the end.
bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (true) {
        i += asciiPrefixLength(p + i, n - i);
        if (i == n) return true;
        const std::size_t length = Utf8SequenceLength(p + i, n - i);
        if (length == 0) return false;
        i += length;
    }
}

std::string decodeWindows1252(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) size += utf8Length(cp1252CodePoint(p[i]));

    std::string text(size, '\0');
    char* out = text.data();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = asciiPrefixLength(p + i, n - i);
        std::memcpy(out, p + i, run);
        out += run;
        i += run;
        if (i < n) out = WriteUtf8(out, cp1252CodePoint(p[i++]));
    }
    return text;
}

// Decodes UTF-16 code units (BOM already removed) up to the first NUL unit. An unpaired
// surrogate and an odd byte at the end each become U+FFFD.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [p, bigEndian](std::size_t k) -> char32_t {
        const char32_t first = p[2 * k];
        const char32_t second = p[2 * k + 1];
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };

    // Each unit yields at most 3 bytes (a pair yields 4 from two units), plus the odd byte.
    std::string text(units * 3 + 3, '\0');
    char* const begin = text.data();
    char* out = begin;
    std::size_t k = 0;
    bool endedAtNul = false;
    while (k < units) {
        const char32_t unit = unitAt(k++);
        if (unit == 0) {
            endedAtNul = true;
            break;
        }
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && k < units && unitAt(k) >= 0xDC00 &&
            unitAt(k) <= 0xDFFF) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(k++) - 0xDC00);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            cp = kReplacementChar;
        }
        out = WriteUtf8(out, cp);
    }
    if (!endedAtNul && bytes.size() % 2 != 0) out = WriteUtf8(out, kReplacementChar);
    text.resize(static_cast<std::size_t>(out - begin));
    if (text.capacity() > 2 * text.size()) text.shrink_to_fit();
    return text;
}

// Number of line breaks that are not already CR LF: each needs one byte more. One pass with no
// call per line: a book has a line break every few dozen bytes.
std::size_t countLoneBreaks(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    auto loneAt = [p, n](std::size_t i) -> std::size_t {
        if (p[i] == '\n') return i == 0 || p[i - 1] != '\r';
        if (p[i] == '\r') return i + 1 == n || p[i + 1] != '\n';
        return 0;
    };
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Byte i is compared with the bytes before and after it through loads at i - 1 and i + 1,
    // so the loop covers 1 .. n - 2 and the two ends are counted one by one.
    if (n >= 18) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        count += loneAt(0);
        for (i = 1; i + 17 <= n; i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i loneLf =
                _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(here, lf));
            const __m128i loneCr =
                _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
            // Few bits are set, and most blocks have none: clear them one by one rather than
            // call a population count, which without POPCNT is a library call.
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(loneLf, loneCr)));
                 mask != 0; mask &= mask - 1) {
                ++count;
            }
        }
    }
#endif
    for (; i < n; ++i) count += loneAt(i);
    return count;
}

// Copies text to out with every line break written as CR LF and returns the end. out has room
// for text.size() + the lone breaks + 16 bytes: the block loop stores whole 16-byte blocks.
char* copyWithCrLfBreaks(std::string_view text, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // Writes the byte at i, or the line break that starts there; returns the next position.
    auto copyOne = [p, n, &out](std::size_t i) -> std::size_t {
        const unsigned char c = p[i];
        if (c != '\r' && c != '\n') {
            *out++ = static_cast<char>(c);
            return i + 1;
        }
        *out++ = '\r';
        *out++ = '\n';
        return c == '\r' && i + 1 < n && p[i + 1] == '\n' ? i + 2 : i + 1;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t breaks = byte_masks::LineBreakMask(block);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        if (breaks == 0) {
            out += 16;
            i += 16;
            continue;
        }
        const auto plain = static_cast<std::size_t>(__builtin_ctz(breaks));
        out += plain;
        i = copyOne(i + plain);
    }
#endif
    while (i < n) i = copyOne(i);
    return out;
}

// Text with every line break written as CR LF, in one new string.
std::string writeCrLfBreaks(std::string_view text, std::size_t loneBreaks) {
    const std::size_t room = text.size() + loneBreaks + 16;
    std::string out;
#ifdef __cpp_lib_string_resize_and_overwrite
    out.resize_and_overwrite(room, [text](char* buffer, std::size_t) noexcept {
        return static_cast<std::size_t>(copyWithCrLfBreaks(text, buffer) - buffer);
    });
#else
    out.resize(room);
    out.resize(static_cast<std::size_t>(copyWithCrLfBreaks(text, out.data()) - out.data()));
#endif
    return out;
}

}  // namespace

FileOpenError::FileOpenError(const std::filesystem::path& path, std::string reason)
    : std::runtime_error("Cannot open file " + path.string()), reason_(std::move(reason)) {}

namespace {

enum class Encoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

// Chooses the encoding of bytes and narrows them to what is decoded: the byte-order mark goes,
// and in UTF-8 and Windows-1252, where only the byte 0 decodes to NUL, the text ends before
// the first NUL; what follows it is not text and does not choose the encoding.
Encoding chooseEncoding(std::string_view& bytes) {
    if (startsWith(bytes, "\xFF\xFE")) {
        bytes.remove_prefix(2);
        return Encoding::Utf16LittleEndian;
    }
    if (startsWith(bytes, "\xFE\xFF")) {
        bytes.remove_prefix(2);
        return Encoding::Utf16BigEndian;
    }
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                         bytes.data()));
    }
    return isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
}

std::string decodeAs(Encoding encoding, std::string_view bytes) {
    switch (encoding) {
    case Encoding::Utf8: return std::string(bytes);
    case Encoding::Windows1252: return decodeWindows1252(bytes);
    case Encoding::Utf16LittleEndian: return decodeUtf16(bytes, false);
    case Encoding::Utf16BigEndian: return decodeUtf16(bytes, true);
    }
    return std::string(bytes);
}

// DecodeTextBytes for bytes the caller gives up. UTF-8, the common case, is cut down in place
// instead of copied: for a book that saves a copy of the whole text and its page faults.
std::string decodeOwnedBytes(std::string bytes) {
    std::string_view text = bytes;
    const Encoding encoding = chooseEncoding(text);
    if (encoding != Encoding::Utf8) return decodeAs(encoding, text);
    const auto offset = static_cast<std::size_t>(text.data() - bytes.data());
    bytes.resize(offset + text.size());
    bytes.erase(0, offset);
    return bytes;
}

}  // namespace

std::string DecodeTextBytes(std::string_view bytes) {
    const Encoding encoding = chooseEncoding(bytes);
    return decodeAs(encoding, bytes);
}

namespace {

// Where the text of a file that begins with bytes ends: at the first NUL byte, or in UTF-16
// with a byte-order mark at the first NUL unit; npos when that lies beyond bytes. The search
// starts at from, all before it having been searched already.
std::size_t findTextEnd(std::string_view bytes, std::size_t from) {
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        // Units start at even offsets; one that the last search could not finish starts below.
        for (std::size_t i = std::max<std::size_t>(2, from & ~std::size_t{1}); i + 1 < bytes.size();
             i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return i;
        }
        return std::string_view::npos;
    }
    if (from >= bytes.size()) return std::string_view::npos;
    const void* nul = std::memchr(bytes.data() + from, 0, bytes.size() - from);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
               : std::string_view::npos;
}

// Appends up to count bytes of file to bytes; returns how many came.
std::size_t appendFromFile(std::ifstream& file, std::string& bytes, std::size_t count) {
    const std::size_t old = bytes.size();
#ifdef __cpp_lib_string_resize_and_overwrite
    // Read straight into the string, without first filling it with zeros. The callback is
    // handed the buffer's capacity, which GCC 12's library passes as the size: only count
    // bytes may be read, or a limit would not hold.
    auto read = [&file, old, count](char* buffer, std::size_t) noexcept {
        file.read(buffer + old, static_cast<std::streamsize>(count));
        return old + static_cast<std::size_t>(file.gcount());
    };
    bytes.resize_and_overwrite(old + count, read);
#else
    bytes.resize(old + count);
    file.read(bytes.data() + old, static_cast<std::streamsize>(count));
    bytes.resize(old + static_cast<std::size_t>(file.gcount()));
#endif
    return bytes.size() - old;
}

// The bytes of a file up to the end of its text, and whether they are all of it.
struct TextBytes {
    std::string bytes;
    bool whole = true;  // false: the text goes on past the limit
    std::optional<NulCut> cut;  // where a NUL ended the text before the file's end
};

// Reads the file's bytes up to its text's end (see findTextEnd), its own end, or limit bytes,
// whichever comes first: a huge file whose text ends early, such as a sparse file of zeros
// after a few lines, costs only its beginning.
TextBytes readTextBytes(const std::filesystem::path& path, std::size_t limit) {
    // Decide on the file's kind before opening it: opening a FIFO would block until a writer
    // comes, and a directory or device is no text file.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::is_regular_file(status)) {
        // Why, in the system's words where it has them.
        if (error) throw FileOpenError(path, error.message());
        if (std::filesystem::is_directory(status)) {
            throw FileOpenError(path, std::generic_category().message(EISDIR));
        }
        throw FileOpenError(path, "not a regular file");
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FileOpenError(path, errno != 0 ? std::generic_category().message(errno) : std::string());
    }
    // The size only sizes the reads; reading goes on to the end whatever it says, since some
    // regular files report a size of 0 (those of /proc) or grow while being read.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw FileOpenError(path);

    // A first read of what the size tells, up to 1 MiB (which holds most abbreviation files
    // whole), then the rest as the size tells, at most 1 GiB at a time.
    constexpr std::uintmax_t kFirstRead = std::uintmax_t{1} << 20;
    constexpr std::uintmax_t kLargestRead = std::uintmax_t{1} << 30;
    TextBytes text;
    std::string& bytes = text.bytes;
    std::size_t searched = 0;
    auto nextRead = [&](std::uintmax_t wanted) {
        return static_cast<std::size_t>(std::min<std::uintmax_t>(limit - bytes.size(), wanted));
    };
    std::size_t count = nextRead(size != 0 ? std::min(size, kFirstRead) : kFirstRead);
    while (count > 0) {
        const std::size_t got = appendFromFile(file, bytes, count);
        if (file.bad()) throw FileOpenError(path);
        const std::size_t end = findTextEnd(bytes, searched);
        if (end != std::string_view::npos) {
            bytes.resize(end);
            text.cut = NulCut{end, size};
            return text;
        }
        searched = bytes.size();
        if (got < count) {
            // The stream reports a failed read only as a short one.
            if (bytes.size() < std::min<std::uintmax_t>(size, limit)) throw FileOpenError(path);
            return text;
        }
        const std::uintmax_t left = size > bytes.size() ? size - bytes.size() : 0;
        if (left == 0 && file.peek() == std::ifstream::traits_type::eof()) return text;
        count = nextRead(std::clamp(left, kFirstRead, kLargestRead));
    }
    text.whole = file.peek() == std::ifstream::traits_type::eof();
    if (file.bad()) throw FileOpenError(path);
    return text;
}

std::string withCrLfBreaks(std::string text) {
    const std::size_t loneBreaks = countLoneBreaks(text);
    if (loneBreaks == 0) return text;  // already CR LF throughout: no second copy
    return writeCrLfBreaks(text, loneBreaks);
}

}  // namespace

std::string ReadTextFile(const std::filesystem::path& path) {
    return decodeOwnedBytes(readTextBytes(path, SIZE_MAX).bytes);
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t limit) {
    TextBytes text = readTextBytes(path, limit);
    if (!text.whole) return std::nullopt;
    return decodeOwnedBytes(std::move(text.bytes));
}

std::string NormalizeLineBreaks(std::string_view text) {
    const std::size_t loneBreaks = countLoneBreaks(text);
    if (loneBreaks == 0) return std::string(text);
    return writeCrLfBreaks(text, loneBreaks);
}

std::vector<std::int64_t> WidenedLineBreaks(std::string_view text) {
    std::vector<std::int64_t> widened;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::int64_t added = 0;  // bytes the breaks before have added
    // Takes the line break byte at i: a CR LF stays, a lone CR or LF is widened. Returns the
    // position after it.
    auto take = [&](std::size_t i) {
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') return i + 2;
        widened.push_back(static_cast<std::int64_t>(i) + added);
        ++added;
        return i + 1;
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Line breaks found 16 bytes at a time: a book has one every few dozen bytes.
    while (i + 16 <= n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t breaks = byte_masks::LineBreakMask(block);
        if (breaks == 0) {
            i += 16;
            continue;
        }
        i = take(i + static_cast<std::size_t>(__builtin_ctz(breaks)));
    }
#endif
    while (i < n) {
        i = p[i] == '\r' || p[i] == '\n' ? take(i) : i + 1;
    }
    return widened;
}

std::string ReadInputTextFile(const std::filesystem::path& path) {
    return withCrLfBreaks(ReadTextFile(path));
}

std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity) {
    std::optional<NulCut> cut;
    return ReadInputTextFile(path, capacity, cut);
}

std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity, std::optional<NulCut>& cut) {
    // Every byte before the text's end decodes to at least one byte (every UTF-16 unit too),
    // and line breaks only grow: 2 x capacity + 4 bytes that do not reach the text's end make
    // more than capacity bytes of text, whatever the encoding.
    const std::size_t limit = capacity > (SIZE_MAX - 4) / 2 ? SIZE_MAX : 2 * capacity + 4;
    TextBytes bytes = readTextBytes(path, limit);
    if (!bytes.whole) return std::nullopt;
    cut = bytes.cut;
    std::string text = withCrLfBreaks(decodeOwnedBytes(std::move(bytes.bytes)));
    if (text.size() > capacity) return std::nullopt;
    return text;
}

}  // namespace clausemill
