// The suggestions' memory on texts made to hold a candidate every few bytes: what they keep
// must grow with the text, by a few bytes a candidate, not by what a candidate costs in a
// general-purpose map. This program counts the bytes operator new hands out and gets back, so
// the peak of a call is measured, not timed.

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "parsing/abbreviation_list.h"
#include "report/abbreviation_suggestions.h"

namespace {

std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void* allocate(std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory) throw std::bad_alloc();
    const std::int64_t live =
        gLive.fetch_add(static_cast<std::int64_t>(malloc_usable_size(memory))) +
        static_cast<std::int64_t>(malloc_usable_size(memory));
    for (std::int64_t peak = gPeak.load(); live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return memory;
}

void release(void* memory) {
    if (!memory) return;
    gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)));
    std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }

namespace clausemill {
namespace {

/// The most bytes held at once while work runs, beyond what was held before it.
template <typename Work>
std::int64_t peakBytesOf(Work&& work) {
    const std::int64_t before = gLive.load();
    gPeak = before;
    work();
    return gPeak.load() - before;
}

std::string randomWords(std::size_t bytes, int letters, const char* after) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text;
    while (text.size() < bytes) {
        for (int k = 0; k < letters; ++k) text.push_back(static_cast<char>(letter(random)));
        text += after;
    }
    return text;
}

/// Chains of one to eight pieces "a" and "b" ("a.b.b. "): every cut of every chain is a
/// candidate that occurs often enough, so each place is tried for many entries.
std::string twoLetterChains(std::size_t bytes) {
    std::mt19937 random(23);
    std::string text;
    while (text.size() < bytes) {
        for (unsigned pieces = 1 + random() % 8; pieces > 0; --pieces) {
            text.push_back(random() % 2 ? 'a' : 'b');
            text.push_back('.');
        }
        text.push_back(' ');
    }
    return text;
}

struct HostileText {
    const char* name;
    std::string text;
};

void PrintTo(const HostileText& row, std::ostream* os) { *os << row.name; }

class SuggestionMemory : public ::testing::TestWithParam<HostileText> {};

// Before, every distinct candidate took a map node and a list of its own (some 800 bytes), and
// every cut of every chain of one-letter pieces one more: hundreds of times the text.
TEST_P(SuggestionMemory, StaysWithinAFewTimesTheText) {
    const std::string& text = GetParam().text;
    const AbbreviationList list = BuiltInAbbreviations();
    std::size_t suggestions = 0;
    const std::int64_t peak = peakBytesOf([&] {
        suggestions = SuggestAbbreviations(text, list, {.minCount = 2, .threads = 2}).size();
    });
    std::printf("%s: %zu bytes of text, peak %lld bytes, %zu suggestions\n", GetParam().name,
                text.size(), static_cast<long long>(peak), suggestions);
    EXPECT_LT(peak, 4 * static_cast<std::int64_t>(text.size()));
}

INSTANTIATE_TEST_SUITE_P(
    AbbreviationSuggestions, SuggestionMemory,
    ::testing::Values(HostileText{"distinct_words_a_period_follows", randomWords(2 << 20, 6, ". ")},
                      HostileText{"chains_of_one_letter_pieces", randomWords(256 << 10, 1, ".")},
                      // Every cut of every chain a candidate that occurs often enough.
                      HostileText{"chains_of_two_letters", twoLetterChains(256 << 10)}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace clausemill
