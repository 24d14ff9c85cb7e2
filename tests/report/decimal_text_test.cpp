// The statistics' decimals, written without std::to_chars for the WebAssembly build, held
// against std::to_chars where the library has it: the same bytes for every value.

#include "report/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace clausemill {
namespace {

// Gives the expected text, with two decimals or in the shortest form that reads back as the same
// double. std::to_chars writes no terminator, so the string is cut at result.ptr. The buffer suits
// the values passed here; fixed notation of 1e300 would need over 300 characters.
std::string libraryFixed(double value, bool twoDecimals) {
    char digits[128];
    const auto result = twoDecimals
                            ? std::to_chars(digits, digits + sizeof digits, value,
                                            std::chars_format::fixed, 2)
                            : std::to_chars(digits, digits + sizeof digits, value,
                                            std::chars_format::fixed);
    return std::string(digits, result.ptr);
}

std::string twoDecimals(double value) {
    std::string out;
    AppendTwoDecimals(out, value);
    return out;
}

std::string wholeOrHalf(double value) {
    std::string out;
    AppendWholeOrHalf(out, value);
    return out;
}

// The library rounds the exact binary value, ties to even: 0.125 gives "0.12" and 0.375 gives
// "0.38", while 2.675 is stored slightly below its decimal and gives "2.67".
TEST(DecimalText, TwoDecimalsAsTheLibraryWritesThem) {
    // Exact ties (0.125, 2.675 is not one), values just beside a tie, the smallest numbers,
    // carries into the whole part, and the means of small counts.
    const double cases[] = {0.0,     0.005,   0.015,  0.125,  0.375,   2.675,    1.005,
                            0.994999, 0.995,  9.995,  99.995, 0.0049999, 1e-300, 5e-324,
                            std::nextafter(0.125, 1.0), std::nextafter(0.125, 0.0),
                            12.345,  7.0 / 3, 1e15 + 0.125, 4503599627370495.5,
                            3.0e16};
    for (const double value : cases) {
        EXPECT_EQ(twoDecimals(value), libraryFixed(value, true)) << value;
    }
    // Small fractions meet exact ties by themselves, such as 1/8 and 3/8. Sentences start at 1 to
    // keep the division defined.
    for (std::int64_t words = 0; words <= 400; ++words) {
        for (std::int64_t sentences = 1; sentences <= 64; ++sentences) {
            const double mean = static_cast<double>(words) / static_cast<double>(sentences);
            ASSERT_EQ(twoDecimals(mean), libraryFixed(mean, true)) << words << "/" << sentences;
        }
    }
    std::mt19937_64 random(22);
    // Draws the exponent, not the value, so small magnitudes come up as often as large ones. A
    // uniform draw up to 1e16 would hardly ever fall below 1.
    std::uniform_real_distribution<double> scale(-12.0, 16.0);
    for (int k = 0; k < 200000; ++k) {
        const double value = std::pow(10.0, scale(random));
        ASSERT_EQ(twoDecimals(value), libraryFixed(value, true)) << value;
    }
}

// Whole numbers must come without a point and halves with one decimal, as in "12" and "12.5".
// 9007199254740991 is 2^53 - 1, where a double still holds each whole number exactly.
TEST(DecimalText, WholeOrHalfAsTheShortestFixedForm) {
    for (const double value : {0.0, 0.5, 1.0, 12.0, 12.5, 1e6 + 0.5, 9007199254740991.0}) {
        EXPECT_EQ(wholeOrHalf(value), libraryFixed(value, false)) << value;
    }
    EXPECT_EQ(wholeOrHalf(2.25), "2.25");  // neither: two decimals
}

TEST(DecimalText, FixedDecimalsAsTheLibraryWritesThem) {
    auto library = [](double value, int decimals) {
        char digits[400];
        const auto result = std::to_chars(digits, digits + sizeof digits, value,
                                          std::chars_format::fixed, decimals);
        return std::string(digits, result.ptr);
    };
    auto fixed = [](double value, int decimals) {
        std::string out;
        AppendFixed(out, value, decimals);
        return out;
    };
    // Negative values keep their sign even when they round to zero: -1e-300 with four decimals is
    // "-0.0000". With two decimals 0.99995 carries into the whole part and gives "1.00", and with
    // none 0.5 is a tie that goes to "0".
    const double cases[] = {0.0, -0.0, 0.00005, -0.00005, 0.00015, 0.5, 1.0, 2.0 / 3, -2.0 / 3,
                            13.785137479277887, -110.1014, 5e-324, -1e-300, 0.99995, 999999.99995,
                            1e12, -7766170281129.2939, 4503599627370495.5};
    for (const double value : cases) {
        for (const int decimals : {0, 2, 4, 8}) {
            EXPECT_EQ(fixed(value, decimals), library(value, decimals)) << value << " " << decimals;
        }
    }
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> scale(-10.0, 15.0);
    for (int k = 0; k < 200000; ++k) {
        // Odd k gives the negative values, so both signs get half of the draws.
        const double value = (k % 2 ? -1 : 1) * std::pow(10.0, scale(random));
        ASSERT_EQ(fixed(value, 4), library(value, 4)) << value;
    }
}

}  // namespace
}  // namespace clausemill
