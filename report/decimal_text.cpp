/*
 * Rounds doubles to decimal text in integer arithmetic: the bits are split into mantissa and
 * exponent, scaled by a power of ten and shifted down, and the quotient and remainder become the
 * whole part and the decimals. The functions share no state and only append to the caller's
 * string. The shifts and casts rely on the ranges the header gives.
 */
#include "report/decimal_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "report/output_text.h"

namespace clausemill {

void AppendTwoDecimals(std::string& out, double value) {
    // value = mantissa x 2^exponent exactly; hundredths = value x 100 rounded, in integers.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);  // the WebAssembly build's library lacks std::bit_cast
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    // A zero exponent field means zero or a subnormal, which has no implicit leading bit.
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    std::uint64_t hundredths = 0;
    if (exponent >= 0) {
        hundredths = (mantissa << exponent) * 100;  // value < 2^56: exact, and fits
    } else {
        const std::uint64_t scaled = mantissa * 100;  // below 2^60
        const int shift = -exponent;
        if (shift < 61) {
            hundredths = scaled >> shift;
            const std::uint64_t rest = scaled - (hundredths << shift);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            // 0.125 scales to 12.5, a tie, and 12 is even, so it gives 0.12; 0.375 scales to 37.5
            // and gives 0.38.
            if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
        }
        // From 2^61 on the scaled value is below a half: it rounds to 0.
    }
    AppendDecimal(out, static_cast<std::int64_t>(hundredths / 100));
    out.push_back('.');
    out.push_back(static_cast<char>('0' + hundredths / 10 % 10));
    out.push_back(static_cast<char>('0' + hundredths % 10));
}

namespace {
__extension__ typedef unsigned __int128 Wide;  // GCC and Clang, native and WebAssembly alike
}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
    // value = mantissa x 2^exponent exactly; units = |value| x 10^decimals rounded, in 128-bit
    // integers (mantissa x 10^8 < 2^80).
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    Wide scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    Wide units = 0;
    if (exponent >= 0) {
        units = (static_cast<Wide>(mantissa) << exponent) * scale;  // |value| < 2^53
    } else {
        const Wide scaled = static_cast<Wide>(mantissa) * scale;
        const int shift = -exponent;
        // The scaled value is below 2^80, so a longer shift leaves units at 0; the bound also
        // keeps the shifts within 128 bits.
        if (shift < 127) {
            units = scaled >> shift;
            const Wide rest = scaled - (units << shift);
            const Wide half = static_cast<Wide>(1) << (shift - 1);
            // Rounding comes before the split, so a carry reaches the whole part: 0.99996 with 4
            // decimals makes 10000 units, written 1.0000.
            if (rest > half || (rest == half && (units & 1) != 0)) ++units;
        }
    }
    if (negative) out.push_back('-');
    AppendDecimal(out, static_cast<std::int64_t>(units / scale));
    if (decimals == 0) return;
    out.push_back('.');
    std::uint64_t fraction = static_cast<std::uint64_t>(units % scale);
    char digits[8];
    // Filled from the right so leading zeros survive: 12.05 with 4 decimals leaves 500, written
    // 0500.
    for (int k = decimals - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(digits, static_cast<std::size_t>(decimals));
}

void AppendWholeOrHalf(std::string& out, double value) {
    const double whole = std::floor(value);
    const double fraction = value - whole;
    // The comparison can be exact because binary holds 0.5 exactly; 12.25 goes to two decimals.
    if (fraction != 0.0 && fraction != 0.5) {
        AppendTwoDecimals(out, value);
        return;
    }
    AppendDecimal(out, static_cast<std::int64_t>(whole));
    if (fraction == 0.5) out.append(".5");
}

}  // namespace clausemill
