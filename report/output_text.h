#pragma once
// Small writers the renderings share: numbers and escapes appended straight to the output.

#include <charconv>
#include <cstdint>
#include <string>

namespace clausemill {

inline void AppendDecimal(std::string& out, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

/// Appends value as `digits` lower-case hexadecimal digits, leading zeros included.
inline void AppendHex(std::string& out, std::uint32_t value, int digits) {
    constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace clausemill
