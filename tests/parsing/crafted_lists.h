#pragma once
// Orders of an abbreviation list that are hard on its quick sort, shared by the list's tests
// and the hostile-input tests. Entries are named "k" and seven digits and a period, so the
// list's order is the order of the numbers.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace clausemill::crafted {

inline std::string numbered(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "k%07d.", number);
    return name;
}

/// An order that makes the middle entry of every part the largest of it: a sort that always
/// recurses into the left part goes once per entry deeper.
inline std::vector<std::string> killerOrder(int n) {
    std::vector<int> position(static_cast<std::size_t>(n));
    std::vector<int> value(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) position[static_cast<std::size_t>(k)] = k;
    for (int r = n - 1; r > 0; --r) {
        const auto m = static_cast<std::size_t>(r / 2);
        value[static_cast<std::size_t>(position[m])] = r;
        std::swap(position[m], position[static_cast<std::size_t>(r)]);
    }
    std::vector<std::string> entries;
    for (int v : value) entries.push_back(numbered(v));
    return entries;
}

/// Rising to the middle, then falling again: half as deep, and as slow.
inline std::vector<std::string> organPipeOrder(int n) {
    std::vector<std::string> entries;
    for (int k = 0; k < n; ++k) entries.push_back(numbered(k < n / 2 ? k : n - 1 - k));
    return entries;
}

/// The entries as the lines of a file.
inline std::string linesOf(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry + "\n";
    return text;
}

}  // namespace clausemill::crafted
