#pragma once
// What the fuzz targets share: a failed invariant aborts with its reason (libFuzzer then keeps
// the input as a crash), and the input's split into an abbreviation list and a text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "parsing/abbreviation_list.h"

namespace clausemill::fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Splits the input at its first NUL: the lines before it are the abbreviation list (read as a
/// file's lines are), the bytes after it the text, NULs included. Without a NUL the whole input
/// is the text and the list is the built-in one. The list comes back sorted.
inline std::string_view splitListAndText(std::string_view input, AbbreviationList& list) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) {
        list = BuiltInAbbreviations();
    } else {
        list.AssignLines(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    list.Sort();
    return input;
}

}  // namespace clausemill::fuzz
