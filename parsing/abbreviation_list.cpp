#include "parsing/abbreviation_list.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "parsing/text_file.h"

namespace clausemill {

namespace {

// The weight of each byte in the list's order. Four groups, each ordered inside by byte value:
// other bytes below 128 (space, period, hyphen, underscore, ...) < digits < letters, with
// 'a' and 'A' the same weight < bytes of 128 and above.
constexpr std::array<std::uint16_t, 256> makeSortWeights() {
    std::array<std::uint16_t, 256> weight{};
    for (int b = 0; b < 256; ++b) {
        int group = 0;
        int value = b;
        if (b >= '0' && b <= '9') {
            group = 1;
        } else if (b >= 'a' && b <= 'z') {
            group = 2;
        } else if (b >= 'A' && b <= 'Z') {
            group = 2;
            value = b - 'A' + 'a';
        } else if (b >= 128) {
            group = 3;
        }
        weight[b] = static_cast<std::uint16_t>(group * 256 + value);
    }
    return weight;
}

constexpr std::array<std::uint16_t, 256> kSortWeight = makeSortWeights();

std::uint16_t sortWeightOf(char c) { return kSortWeight[static_cast<unsigned char>(c)]; }

// The lines of text: CR, LF and CR LF each end a line, so LF CR is two line ends with an
// empty line between; a NUL ends the text; a line end at the very end adds no empty line.
std::vector<std::string> splitLines(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
        lines.emplace_back(text.substr(at, lineEnd - at));
        at = lineEnd;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace

int CompareAbbreviations(std::string_view A, std::string_view B) {
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int difference = sortWeightOf(A[i]) - sortWeightOf(B[i]);
        if (difference != 0) return difference;
    }
    if (A.size() == B.size()) return 0;
    return A.size() < B.size() ? -1 : 1;
}

void AbbreviationList::Append(std::string entry) {
    entries_.push_back(std::move(entry));
    dropIndex();
}

void AbbreviationList::LoadFromFile(const std::filesystem::path& path) {
    // Read first: when the file cannot be read the exception leaves the entries as they were.
    const std::optional<std::string> text = ReadTextFile(path, AbbreviationFileLimit);
    if (!text) {
        throw FileOpenError(path, "larger than the " + std::to_string(AbbreviationFileLimit >> 20) +
                                      " MiB an abbreviation file may hold");
    }
    AssignLines(*text);
}

void AbbreviationList::AssignLines(std::string_view text) {
    entries_ = splitLines(text);
    dropIndex();
}

void AbbreviationList::Sort() {
    dropIndex();
    if (Count() >= 2) quickSort(0, Count() - 1);
    // Without the memory for the index the sorted list still answers, by the scan.
    try {
        buildIndex();
    } catch (const std::bad_alloc&) {
        dropIndex();
    }
}

void AbbreviationList::dropIndex() {
    indexed_ = false;
    byBytes_ = {};
    shortest_ = {};
}

void AbbreviationList::buildIndex() {
    const std::size_t n = entries_.size();
    byBytes_.resize(n);
    for (std::size_t k = 0; k < n; ++k) byBytes_[k] = static_cast<std::int32_t>(k);
    // Stable, so equal entries keep their list order: the first of them is the one to report.
    std::stable_sort(byBytes_.begin(), byBytes_.end(), [this](std::int32_t a, std::int32_t b) {
        return entries_[static_cast<std::size_t>(a)] < entries_[static_cast<std::size_t>(b)];
    });
    shortest_.assign(2 * n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t length = entries_[static_cast<std::size_t>(byBytes_[k])].size();
        shortest_[n + k] = static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX));
    }
    for (std::size_t k = n; k-- > 1;) {
        shortest_[k] = std::min(shortest_[2 * k], shortest_[2 * k + 1]);
    }
    indexed_ = true;
}

// The shortest entry length among byBytes_[from .. to), from < to.
std::size_t AbbreviationList::shortestLength(std::size_t from, std::size_t to) const {
    const std::size_t n = byBytes_.size();
    std::uint32_t least = UINT32_MAX;
    for (from += n, to += n; from < to; from /= 2, to /= 2) {
        if (from & 1) least = std::min(least, shortest_[from++]);
        if (to & 1) least = std::min(least, shortest_[--to]);
    }
    return least;
}

// Narrows, one byte of text at a time, the stretch of the byte order whose entries begin with
// the text read so far. In that stretch the entries no longer than what was read come first,
// so the first of them tells whether an entry ends here; the stretch is empty, or holds only
// entries longer than the text, when no longer one can match.
std::int32_t AbbreviationList::FirstEntryBeginning(std::string_view text,
                                                   std::size_t shorter) const {
    assert(indexed_);
    auto entryAt = [this](std::int32_t position) -> const std::string& {
        return entries_[static_cast<std::size_t>(position)];
    };
    auto first = byBytes_.begin();
    auto last = byBytes_.end();
    for (std::size_t read = 0; first != last; ++read) {
        if (read > shorter && entryAt(*first).size() == read) return *first;
        if (read == text.size() ||
            shortestLength(static_cast<std::size_t>(first - byBytes_.begin()),
                           static_cast<std::size_t>(last - byBytes_.begin())) > text.size()) {
            return -1;
        }
        const auto next = static_cast<unsigned char>(text[read]);
        auto byteAt = [&](std::int32_t position) {
            return static_cast<unsigned char>(entryAt(position)[read]);
        };
        first = std::partition_point(first, last, [&](std::int32_t position) {
            return entryAt(position).size() == read || byteAt(position) < next;
        });
        last = std::partition_point(
            first, last, [&](std::int32_t position) { return byteAt(position) == next; });
    }
    return -1;
}

// Be careful when changing this function: the order it leaves among equal entries decides
// which of them the resolver reports, so the steps, the pivot chosen by index and the way
// that index follows the pivot through an exchange must stay exactly as they are.
//
// After a partition the two parts are disjoint, so sorting them in either order makes the
// same exchanges. The smaller part is sorted by the recursive call and the larger one by the
// next round of the loop: the depth stays below log2(count) whatever the order of the entries
// (a crafted list once drove the plain left-first recursion as deep as the list).
void AbbreviationList::quickSort(std::int32_t left, std::int32_t right) {
    while (left < right) {
        std::int32_t i = left;
        std::int32_t j = right;
        std::int32_t pivot = (left + right) / 2;
        do {
            while (CompareAbbreviations(entries_[i], entries_[pivot]) < 0) ++i;
            while (CompareAbbreviations(entries_[j], entries_[pivot]) > 0) --j;
            if (i <= j) {
                std::swap(entries_[i], entries_[j]);
                if (pivot == i) {
                    pivot = j;
                } else if (pivot == j) {
                    pivot = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        // Left part [left, j], right part [i, right]; a part of one entry needs nothing.
        if (j - left < right - i) {
            if (left < j) quickSort(left, j);
            left = i;
        } else {
            if (i < right) quickSort(i, right);
            right = j;
        }
    }
}

bool AbbreviationList::Find(std::string_view key, std::int32_t& index) const {
    bool found = false;
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        const int order = CompareAbbreviations(entries_[middle], key);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                found = true;
                low = middle;
            }
        }
    }
    index = low;
    return found;
}

AbbreviationList BuiltInAbbreviations() {
    AbbreviationList list;
    for (std::string_view entry : DefaultAbbreviations) list.Append(std::string(entry));
    list.Sort();
    return list;
}

void LoadStartupAbbreviations(AbbreviationList& list) {
    list.Clear();
    const std::filesystem::path file(StartupAbbreviationFile);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
        list.LoadFromFile(file);
        list.Sort();
    } else {
        list = BuiltInAbbreviations();
    }
}

}  // namespace clausemill
