#include "parsing/abbreviation_list.h"

#include <algorithm>
#include <filesystem>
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

void AbbreviationList::Append(std::string entry) { entries_.push_back(std::move(entry)); }

void AbbreviationList::LoadFromFile(const std::filesystem::path& path) {
    // Read first: when the file cannot be read the exception leaves the entries as they were.
    const std::string text = ReadTextFile(path);
    AssignLines(text);
}

void AbbreviationList::AssignLines(std::string_view text) { entries_ = splitLines(text); }

void AbbreviationList::Sort() {
    if (Count() >= 2) quickSort(0, Count() - 1);
}

// Be careful when changing this function: the order it leaves among equal entries decides
// which of them the resolver can match, so the steps, the pivot chosen by index and the way
// that index follows the pivot through an exchange must stay exactly as they are.
void AbbreviationList::quickSort(std::int32_t left, std::int32_t right) {
    std::int32_t i = 0;
    do {
        i = left;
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
        if (left < j) quickSort(left, j);
        left = i;
    } while (i < right);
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
