#include "parsing/text_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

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

// Writes cp as UTF-8 at out and returns the position after it. cp is a scalar value.
char* writeUtf8(char* out, char32_t cp) {
    auto put = [&out](char32_t byte) { *out++ = static_cast<char>(byte); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
    return out;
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
        const unsigned char lead = p[i];
        std::size_t length = 0;
        unsigned char low = 0x80;  // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (n - i < length || p[i + 1] < low || p[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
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
        if (i < n) out = writeUtf8(out, cp1252CodePoint(p[i++]));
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
        out = writeUtf8(out, cp);
    }
    if (!endedAtNul && bytes.size() % 2 != 0) out = writeUtf8(out, kReplacementChar);
    text.resize(static_cast<std::size_t>(out - begin));
    if (text.capacity() > 2 * text.size()) text.shrink_to_fit();
    return text;
}

// Position of the next byte c at or after from, or text.size(). memchr is vectorised, and line
// breaks are tens of bytes apart, so this beats a byte loop.
std::size_t findByte(std::string_view text, std::size_t from, char c) {
    if (from >= text.size()) return text.size();
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : text.size();
}

// Number of line breaks that are not already CR LF: each needs one byte more.
std::size_t countLoneBreaks(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t count = 0;
    for (std::size_t i = findByte(text, 0, '\n'); i < n; i = findByte(text, i + 1, '\n')) {
        if (i == 0 || text[i - 1] != '\r') ++count;
    }
    for (std::size_t i = findByte(text, 0, '\r'); i < n; i = findByte(text, i + 1, '\r')) {
        if (i + 1 == n || text[i + 1] != '\n') ++count;
    }
    return count;
}

// Copies text with every line break written as CR LF, line by line.
std::string writeCrLfBreaks(std::string_view text, std::size_t loneBreaks) {
    std::string out;
    out.reserve(text.size() + loneBreaks);
    const std::size_t n = text.size();
    std::size_t nextCr = findByte(text, 0, '\r');
    std::size_t nextLf = findByte(text, 0, '\n');
    std::size_t start = 0;
    while (start < n) {
        const std::size_t brk = std::min(nextCr, nextLf);
        out.append(text.substr(start, brk - start));
        if (brk == n) break;
        out.append("\r\n");
        const bool crLf = brk == nextCr && brk + 1 < n && nextLf == brk + 1;
        start = brk + (crLf ? 2 : 1);
        if (nextCr < start) nextCr = findByte(text, start, '\r');
        if (nextLf < start) nextLf = findByte(text, start, '\n');
    }
    return out;
}

}  // namespace

FileOpenError::FileOpenError(const std::filesystem::path& path)
    : std::runtime_error("Cannot open file " + path.string()) {}

std::string DecodeTextBytes(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
    if (startsWith(bytes, "\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);

    // In UTF-8 and in Windows-1252 only the byte 0 decodes to NUL, so the text can be cut
    // before decoding; what follows the NUL is not text and does not choose the encoding.
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                         bytes.data()));
    }
    if (isValidUtf8(bytes)) return std::string(bytes);
    return decodeWindows1252(bytes);
}

namespace {

// Reads at most limit bytes of the file; more tells whether the file holds bytes beyond them.
std::string readFileBytes(const std::filesystem::path& path, std::size_t limit, bool& more) {
    // Decide on the file's kind before opening it: opening a FIFO would block until a writer
    // comes, and a directory or device is no text file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
        throw FileOpenError(path);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw FileOpenError(path);
    // The size only sizes the buffer in one go; the loop below reads whatever the file holds.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw FileOpenError(path);

    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, limit)), '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::size_t got = static_cast<std::size_t>(file.gcount());
    // The stream reports a failed read only as a short one.
    if (got < bytes.size()) throw FileOpenError(path);
    // Some regular files report a size of 0 (those of /proc) or grow while being read: read on
    // until the end.
    while (got < limit && file && file.peek() != std::ifstream::traits_type::eof()) {
        constexpr std::size_t kChunk = 64 * 1024;
        const std::size_t chunk = std::min(kChunk, limit - got);
        bytes.resize(got + chunk);
        file.read(bytes.data() + got, static_cast<std::streamsize>(chunk));
        got += static_cast<std::size_t>(file.gcount());
        bytes.resize(got);
    }
    more = got == limit && file && file.peek() != std::ifstream::traits_type::eof();
    if (file.bad()) throw FileOpenError(path);
    return bytes;
}

// Whether the text of a file that begins with bytes ends within them: at a NUL byte, or at a
// NUL unit in UTF-16. Decoding bytes then gives the whole file's text.
bool holdsTextEnd(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') return true;
        }
        return false;
    }
    return std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
}

std::string withCrLfBreaks(std::string text) {
    const std::size_t loneBreaks = countLoneBreaks(text);
    if (loneBreaks == 0) return text;  // already CR LF throughout: no second copy
    return writeCrLfBreaks(text, loneBreaks);
}

}  // namespace

std::string ReadTextFile(const std::filesystem::path& path) {
    bool more = false;
    return DecodeTextBytes(readFileBytes(path, SIZE_MAX, more));
}

std::string NormalizeLineBreaks(std::string_view text) {
    const std::size_t loneBreaks = countLoneBreaks(text);
    if (loneBreaks == 0) return std::string(text);
    return writeCrLfBreaks(text, loneBreaks);
}

std::string ReadInputTextFile(const std::filesystem::path& path) {
    return withCrLfBreaks(ReadTextFile(path));
}

std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity) {
    // Every byte before the text's end decodes to at least one byte (every UTF-16 unit too),
    // and line breaks only grow: 2 x capacity + 4 bytes that do not reach the text's end make
    // more than capacity bytes of text, whatever the encoding.
    const std::size_t limit = capacity > (SIZE_MAX - 4) / 2 ? SIZE_MAX : 2 * capacity + 4;
    bool more = false;
    const std::string bytes = readFileBytes(path, limit, more);
    if (more && !holdsTextEnd(bytes)) return std::nullopt;
    std::string text = withCrLfBreaks(DecodeTextBytes(bytes));
    if (text.size() > capacity) return std::nullopt;
    return text;
}

}  // namespace clausemill
