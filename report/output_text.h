#pragma once
// What the renderings share to write their output fast: numbers, literals and short plain
// texts written straight to their place in the output string (through OutputAppender). The
// reasons are measured ones; see docs/performance.md, "Command-line formats".

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "parsing/utf8.h"
#include "parsing/word_record.h"
#include "report/display_rule.h"
#include "report/output_appender.h"
#include "report/printable_ascii.h"

namespace clausemill {

inline void AppendDecimal(std::string& out, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

namespace output_text_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void writePair(char* p, std::uint64_t pair) {
    p[0] = kPairs[2 * pair];
    p[1] = kPairs[2 * pair + 1];
}

/// The number of decimal digits of value: an estimate from its bit length, corrected by one
/// comparison (a loop of multiplications by 10 is a chain of dependent steps).
inline int decimalDigits(std::uint64_t value) {
    static constexpr std::uint64_t kPowers[] = {
        0,  // so that 0 has one digit
        10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
        1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
        100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
        1000000000000000000ULL, 10000000000000000000ULL};
    const int estimate = (64 - std::countl_zero(value | 1)) * 1233 >> 12;  // log10 of 2^bits
    return estimate + 1 - (value < kPowers[estimate]);
}

}  // namespace output_text_detail

/// Writes number at p and returns the position after it; p has room for 20 characters.
/// Inlined, with the digits written straight to their places four at a time (two
/// independent pairs), since a JSON line holds five numbers: std::to_chars is a call per
/// number and a chain of divisions by 100.
inline char* WriteDecimal(char* p, std::int64_t number) {
    using namespace output_text_detail;
    if (number < 0) return std::to_chars(p, p + 20, number).ptr;  // no offset or count is
    auto value = static_cast<std::uint64_t>(number);
    char* const end = p + decimalDigits(value);
    char* q = end;
    while (value >= 10000) {
        const std::uint64_t four = value % 10000;
        value /= 10000;
        q -= 4;
        writePair(q, four / 100);
        writePair(q + 2, four % 100);
    }
    if (value >= 100) {
        writePair(q - 2, value % 100);
        value /= 100;
        q -= 2;
    }
    if (value >= 10) {
        writePair(q - 2, value);
    } else {
        q[-1] = static_cast<char>('0' + value);
    }
    return end;
}

/// A number written on line after line, mostly unchanged (a paragraph or sentence number) or
/// equal to the one written last (a word's start is the previous word's end): its digits are
/// made once per value, in two 64-bit words, and stored from them, so p needs room for 16
/// bytes. Whole words matter: bytes stored one by one and loaded back as a word stall the load.
class RepeatedDecimal {
public:
    char* Write(char* p, std::int64_t value) {
        if (value != value_) {
            // A word's end is its start plus a few characters: mostly only the last two
            // digits change, and they are rewritten in place.
            if (value_ >= 10 && length_ <= 16 && value > value_ && value - value_ < 100 &&
                addToLastPair(value - value_)) {
                value_ = value;
            } else {
                make(value);
            }
        }
        if (length_ > 16) return WriteDecimal(p, value);
        std::memcpy(p, &high_, 8);
        if (length_ > 8) std::memcpy(p + (length_ - 8), &low_, 8);
        return p + length_;
    }

private:
    // Eight ASCII digits of x < 10^8, the first in the lowest byte: split in halves of four
    // digits, then pairs, then single digits, each step on all lanes of the word at once.
    static std::uint64_t eightDigits(std::uint64_t x) {
        const std::uint64_t halves = (x / 10000) | ((x % 10000) << 32);
        const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
        const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
        const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
        const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
        return digits + 0x3030303030303030ULL;
    }

    [[gnu::noinline]] void make(std::int64_t value) {
        value_ = value;
        if (value < 0) {
            length_ = 17;  // written by WriteDecimal
            return;
        }
        const auto v = static_cast<std::uint64_t>(value);
        length_ = static_cast<std::size_t>(output_text_detail::decimalDigits(v));
        if (length_ > 16) return;
        // The leading zeros are shifted out of the word that holds the first digit.
        if (length_ <= 8) {
            high_ = eightDigits(v) >> (8 * (8 - length_));
        } else {
            high_ = eightDigits(v / 100000000) >> (8 * (16 - length_));
            low_ = eightDigits(v % 100000000);
        }
    }

    // Adds delta (< 100) to the digits when only the last two change; false when it carries.
    bool addToLastPair(std::int64_t delta) {
        std::uint64_t& word = length_ > 8 ? low_ : high_;
        const int shift = 8 * (static_cast<int>(length_ > 8 ? 8 : length_) - 2);
        const auto tens = static_cast<std::int64_t>((word >> shift) & 0xFF) - '0';
        const auto ones = static_cast<std::int64_t>((word >> (shift + 8)) & 0xFF) - '0';
        const std::int64_t sum = tens * 10 + ones + delta;
        if (sum >= 100) return false;
        const auto* digits = reinterpret_cast<const unsigned char*>(output_text_detail::kPairs) +
                             2 * sum;
        const std::uint64_t pair = std::uint64_t{digits[0]} | (std::uint64_t{digits[1]} << 8);
        word = (word & ~(std::uint64_t{0xFFFF} << shift)) | (pair << shift);
        return true;
    }

    std::int64_t value_ = -1;
    std::size_t length_ = 0;
    std::uint64_t high_ = 0;  // the first digits, up to eight
    std::uint64_t low_ = 0;   // the last eight, when there are more than eight
};

/// Writes value as `digits` lower-case hexadecimal digits, leading zeros included.
inline char* WriteHex(char* p, std::uint32_t value, int digits) {
    constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *p++ = kHex[(value >> shift) & 0xF];
    return p;
}

/// Writes a string literal, its terminating NUL left out: a copy of constant size, which the
/// compiler makes a few wide moves.
template <std::size_t N>
inline char* WriteLiteral(char* p, const char (&literal)[N]) {
    std::memcpy(p, literal, N - 1);
    return p + (N - 1);
}

/// Writes text: for the report's constant line beginnings, whose size the compiler knows.
inline char* WriteText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}


/// Copies text to p as it is when it is at most 16 bytes of printable ASCII none of which is
/// one of Specials, and returns the position after it; returns nullptr, having written nothing
/// that counts, otherwise. Words and delimiter runs are mostly that: told and copied as 16
/// bytes at once. text must be followed by readable bytes up to at least 16 in all (the rest
/// of the text), and p have room for 16.
template <char... Specials>
inline char* WritePlainShort(char* p, std::string_view text, std::size_t readable) {
    const std::size_t n = text.size();
    if (n > 16 || readable < 16) return nullptr;
    const Bytes16 bytes(text.data());
    if (((bytes.NotPrintable() | ... | bytes.Equal(Specials)) & FirstBytes(n)) != 0) {
        return nullptr;
    }
    bytes.StoreTo(p);
    return p + n;
}

/// The printable ASCII bytes a format gives a meaning, and so escapes: its special bytes. A
/// format's escapes derive from SpecialBytes<'\\', ...>.
template <char... Specials>
struct SpecialBytes {
    /// Whether b is written as it is: printable ASCII and none of Specials.
    static constexpr bool IsPlain(unsigned char b) {
        return IsPrintableAsciiByte(b) && ((b != static_cast<unsigned char>(Specials)) && ...);
    }
    /// The bytes of a block that are not written as they are.
    static std::uint32_t NotPlain(const Bytes16& bytes) {
        return (bytes.NotPrintable() | ... | bytes.Equal(Specials));
    }
};

/// Whether a writer keeps the CR and LF bytes of what it writes (escaped as the format escapes
/// controls) or leaves them out, as Delims leaves them out of a delimiter run.
enum class LineBreaks { Kept, Skipped };

/// Where text's line breaks start when they are skipped and all that follows them is line
/// breaks too (a delimiter run that ends a line, ". \r\n"): how many bytes come before them;
/// text.size() when there are none to skip; -1 when breaks stand between other bytes. For a
/// text of at most 16 bytes, from bytes loaded from it.
inline std::ptrdiff_t BytesBeforeBreaks(const Bytes16& bytes, std::size_t n, LineBreaks breaks) {
    if (breaks == LineBreaks::Kept) return static_cast<std::ptrdiff_t>(n);
    const std::uint32_t inText = FirstBytes(n);
    const std::uint32_t lineBreaks = (bytes.Equal('\r') | bytes.Equal('\n')) & inText;
    if (lineBreaks == 0) return static_cast<std::ptrdiff_t>(n);
    const auto before = static_cast<std::size_t>(std::countr_zero(lineBreaks));
    return (FirstBytes(before) | lineBreaks) == inText ? static_cast<std::ptrdiff_t>(before) : -1;
}

/// WritePlainShort for a text whose line breaks may be skipped: copies a text of at most 16
/// bytes as it is when all of it that is written is plain for Escapes, line breaks left out
/// when skipped and only breaks follow them; nullptr otherwise.
template <class Escapes>
inline char* WritePlainShortRun(char* p, std::string_view text, LineBreaks breaks,
                                std::size_t readable) {
    const std::size_t n = text.size();
    if (n > 16 || readable < 16) return nullptr;
    const Bytes16 bytes(text.data());
    const std::ptrdiff_t kept = BytesBeforeBreaks(bytes, n, breaks);
    if (kept < 0) return nullptr;
    if ((Escapes::NotPlain(bytes) & FirstBytes(static_cast<std::size_t>(kept))) != 0) {
        return nullptr;
    }
    bytes.StoreTo(p);
    return p + kept;
}

/// The one loop of every escaping writer (JSON Lines, TSV, HTML, RTF): writes text at p, the
/// plain bytes as they are and every other byte or character as Escapes writes it, and returns
/// the position after it. Escapes derives from SpecialBytes and gives
///   MaxBytesPerByte                 the most one byte of text becomes;
///   char* Ascii(char* p, b)         one of its special bytes, a control or DEL (CR and LF only
///                                   when breaks are Kept);
///   char* NonAscii(char* p, c, at)  the character c from U+0080 on, or a byte that is not
///                                   UTF-8 (c.valid false), its bytes at at.
/// p has room for Escapes::MaxBytesPerByte x text.size() bytes and at least 16; readable is
/// how many bytes from text.data() on may be read (a short text is read 16 bytes at once).
template <class Escapes>
[[gnu::noinline]] char* WriteEscapedBytes(char* p, std::string_view text, LineBreaks breaks);

template <class Escapes>
[[gnu::always_inline]] inline char* WriteEscaped(char* p, std::string_view text,
                                                 LineBreaks breaks, std::size_t readable) {
    if (char* const end = WritePlainShortRun<Escapes>(p, text, breaks, readable)) return end;
    return WriteEscapedBytes<Escapes>(p, text, breaks);
}

/// WriteEscaped's way byte by byte, for what its 16-byte way cannot copy as it is: out of line,
/// so that the short way is inlined into each writer's line.
template <class Escapes>
char* WriteEscapedBytes(char* p, std::string_view text, LineBreaks breaks) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (at < size && Escapes::IsPlain(bytes[at])) *p++ = static_cast<char>(bytes[at++]);
        if (at == size) break;
        const unsigned char b = bytes[at];
        if (b < 0x80) {
            ++at;
            if (breaks == LineBreaks::Kept || (b != '\r' && b != '\n')) p = Escapes::Ascii(p, b);
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        p = Escapes::NonAscii(p, c, text.data() + at);
        at += c.length;
    }
    return p;
}

/// Appends text to out as WriteEscaped writes it, line breaks kept.
template <class Escapes>
void AppendEscaped(std::string& out, std::string_view text) {
    std::string escaped(Escapes::MaxBytesPerByte * text.size() + 16, '\0');
    char* const end = WriteEscaped<Escapes>(escaped.data(), text, LineBreaks::Kept, text.size());
    out.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
}

/// Writes a word line's delimiters at p when the report shows them (ShowsDelims(run)): open,
/// Delims as the target writes them, close; nothing otherwise. Returns the end. A run of at most
/// 16 bytes that Escapes writes as they are, nearly every run, is told, copied and its showing
/// decided from one 16-byte load, without a branch on what it holds (a space, the most common
/// run, is not shown; a period is); every other run goes to write(p, run), which writes Delims.
/// readable is how many bytes from run.data() on may be read.
template <class Escapes, std::size_t OpenSize, std::size_t CloseSize, class Write>
char* WriteShownDelims(char* p, std::string_view run, std::size_t readable,
                       const char (&open)[OpenSize], const char (&close)[CloseSize],
                       Write&& write) {
    char* const text = WriteLiteral(p, open);
    const std::size_t n = run.size();
    if (n <= 16 && readable >= 16) {
        const Bytes16 bytes(run.data());
        // A run that ends a line ends in its line breaks (". \r\n"): Delims is what comes
        // before the first of them, when only breaks follow it.
        const std::ptrdiff_t keptBytes = BytesBeforeBreaks(bytes, n, LineBreaks::Skipped);
        const std::uint32_t kept =
            keptBytes < 0 ? 0 : FirstBytes(static_cast<std::size_t>(keptBytes));
        if (keptBytes >= 0 && (Escapes::NotPlain(bytes) & kept) == 0) {
            bytes.StoreTo(text);
            char* const end = WriteLiteral(text + keptBytes, close);
            const std::uint32_t blank = (bytes.Equal(' ') | bytes.Equal('\t')) & kept;
            return blank != kept ? end : p;
        }
    }
    if (!ShowsDelims(run)) return p;
    return WriteLiteral(write(text, run), close);
}

/// Copies the bytes of a UTF-8 character of n bytes to p.
inline char* WriteBytes(char* p, const char* bytes, std::size_t n) {
    std::memcpy(p, bytes, n);
    return p + n;
}

/// The code points of text, which must be followed by readable bytes up to 16 in all: sixteen
/// bytes at once when they are ASCII, as words with their runs mostly are.
inline std::int64_t CountCodePointsShort(std::string_view text, std::size_t readable) {
    const std::size_t n = text.size();
    if (n <= 16 && readable >= 16 && (Bytes16(text.data()).NotAscii() & FirstBytes(n)) == 0) {
        return static_cast<std::int64_t>(n);
    }
    std::int64_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace clausemill
