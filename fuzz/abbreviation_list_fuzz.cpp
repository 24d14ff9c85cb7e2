// The abbreviation list's order over arbitrary lines: after Sort the entries are a permutation
// of the lines with every neighbour in order, Find agrees with a linear scan, and the
// comparison is a consistent order on the entries the fuzzer makes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"

namespace clausemill::fuzz {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

std::vector<std::string> entriesOf(const AbbreviationList& list) {
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < list.Count(); ++i) entries.push_back(list[i]);
    return entries;
}

void checkFind(const AbbreviationList& list, std::string_view key) {
    std::int32_t before = 0;
    bool equal = false;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const int c = CompareAbbreviations(list[i], key);
        if (c < 0) ++before;
        if (c == 0) equal = true;
    }
    std::int32_t index = -1;
    const bool found = list.Find(key, index);
    check(found == equal, "Find's result differs from a linear scan");
    if (found) {
        check(index >= 0 && index < list.Count(), "Find's index outside the list");
        check(CompareAbbreviations(list[index], key) == 0, "Find's index not at an equal entry");
    } else {
        check(index == before, "Find's insertion point is not the number of entries before");
    }
}

void checkOrder(const std::vector<std::string>& keys) {
    // Triples over the first entries only: the cost grows with the cube.
    const std::size_t n = std::min<std::size_t>(keys.size(), 12);
    for (std::size_t a = 0; a < n; ++a) {
        check(CompareAbbreviations(keys[a], keys[a]) == 0, "an entry differs from itself");
        for (std::size_t b = 0; b < n; ++b) {
            const int ab = sign(CompareAbbreviations(keys[a], keys[b]));
            check(ab == -sign(CompareAbbreviations(keys[b], keys[a])), "comparison not antisymmetric");
            for (std::size_t c = 0; c < n; ++c) {
                const int bc = sign(CompareAbbreviations(keys[b], keys[c]));
                const int ac = sign(CompareAbbreviations(keys[a], keys[c]));
                if (ab <= 0 && bc <= 0) check(ac <= 0, "comparison not transitive");
                if (ab == 0 && bc == 0) check(ac == 0, "equality not transitive");
                if ((ab < 0 && bc <= 0) || (ab <= 0 && bc < 0)) check(ac < 0, "order not strict");
            }
        }
    }
}

}  // namespace
}  // namespace clausemill::fuzz

// The input's lines (as a file's lines are split) are the entries; entries, the same with
// their last byte dropped, the empty key and the whole input are looked up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    AbbreviationList list;
    list.AssignLines(fuzz::bytesOf(data, size));
    std::vector<std::string> lines = fuzz::entriesOf(list);
    fuzz::checkOrder(lines);

    list.Sort();
    std::vector<std::string> sorted = fuzz::entriesOf(list);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        fuzz::check(CompareAbbreviations(sorted[i - 1], sorted[i]) <= 0, "neighbours out of order");
    }
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> sortedBytes = sorted;
    std::sort(sortedBytes.begin(), sortedBytes.end());
    fuzz::check(lines == sortedBytes, "Sort lost or invented an entry");

    // At most 32 keys, spread over the list, so a long list stays quick to check.
    const std::size_t step = sorted.size() / 32 + 1;
    for (std::size_t i = 0; i < sorted.size(); i += step) {
        const std::string& key = sorted[i];
        fuzz::checkFind(list, key);
        if (!key.empty()) fuzz::checkFind(list, std::string_view(key).substr(0, key.size() - 1));
    }
    fuzz::checkFind(list, "");
    fuzz::checkFind(list, fuzz::bytesOf(data, size));
    return 0;
}
