#pragma once
// Small writers the renderings share: numbers and literals written straight into the output.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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
    static constexpr std::uint64_t kPowers[] = {0ULL,  // so that 0 has one digit
                                                10ULL,
                                                100ULL,
                                                1000ULL,
                                                10000ULL,
                                                100000ULL,
                                                1000000ULL,
                                                10000000ULL,
                                                100000000ULL,
                                                1000000000ULL,
                                                10000000000ULL,
                                                100000000000ULL,
                                                1000000000000ULL,
                                                10000000000000ULL,
                                                100000000000000ULL,
                                                1000000000000000ULL,
                                                10000000000000000ULL,
                                                100000000000000000ULL,
                                                1000000000000000000ULL,
                                                10000000000000000000ULL};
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
        if (value != value_) make(value);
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

    void make(std::int64_t value) {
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

/// Writes c in UTF-8; c must be a scalar value.
inline char* WriteUtf8(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return p;
}

/// Writes straight into an output string: Room makes space at its end, the caller writes there
/// and Commits where it stopped; the string is cut back to what was written when the cursor
/// goes. Space is made a chunk at a time, so a line costs neither an append nor a copy from a
/// buffer of its own (whose bytes, stored one by one and loaded back, stall the copy).
class OutputCursor {
public:
    explicit OutputCursor(std::string& out) : out_(out), used_(out.size()) {}
    ~OutputCursor() { out_.resize(used_); }
    OutputCursor(const OutputCursor&) = delete;
    OutputCursor& operator=(const OutputCursor&) = delete;

    /// Room for at least bytes bytes, at the end of what is written so far.
    char* Room(std::size_t bytes) {
        if (out_.size() - used_ < bytes) out_.resize(used_ + std::max(bytes, kChunk));
        return out_.data() + used_;
    }
    /// The bytes up to end, inside the last Room, are written.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    std::string& out_;
    std::size_t used_;
};

}  // namespace clausemill
