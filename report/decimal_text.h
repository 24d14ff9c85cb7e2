#pragma once
// Decimal fractions written the same way by every build: the statistics' mean and median, the
// suggestions' scores and the comparison's ratios.
// The WebAssembly build's C++ library has no floating-point std::to_chars, and printf follows
// the locale's decimal point, so these are written out here, exactly.

#include <string>

namespace clausemill {

/// Appends value (finite, 0 <= value < 2^56) with two decimals, "12.35": its exact binary
/// value rounded to the nearest hundredth, a tie to the even one, as std::to_chars writes it
/// with std::chars_format::fixed and precision 2.
void AppendTwoDecimals(std::string& out, double value);

/// Appends value (0 <= value < 2^53) in the shortest fixed form, as std::to_chars with
/// std::chars_format::fixed writes it, for a whole number or a half: "12", "12.5". Any other
/// value is written with two decimals (AppendTwoDecimals).
void AppendWholeOrHalf(std::string& out, double value);

/// Appends value (finite, |value| < 2^53) with decimals (0 to 8) decimals, "-12.3456": its
/// exact binary value rounded to the nearest unit of the last decimal, a tie to the even one,
/// with a minus sign whenever the sign bit is set, as std::to_chars writes it with
/// std::chars_format::fixed and that precision.
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace clausemill
