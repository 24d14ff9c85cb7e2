// The abbreviation list under hostile lists: the resolver on 100,000 words 'e.' against the
// 100,000 entries e000000. ... e099999., which all begin with the word's letter, and the sort
// on orders that are hard on a quick sort.
//
// The resolver is timed twice: through the list's index, as every sorted list is searched,
// and through the entry-by-entry scan that a list without an index falls back to (it visits
// every entry that begins with the word's letter, as every scan did before the index). The
// scan is timed on 1,000 of the words; its time grows with the words, so 100 times it is the
// figure for all of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "tests/parsing/crafted_lists.h"

namespace clausemill {
namespace {

constexpr int kEntries = 100'000;

AbbreviationList eList(bool indexed) {
    AbbreviationList list;
    for (int k = 0; k < kEntries; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d.", k);
        list.Append(name);
    }
    list.Sort();
    if (!indexed) list.Append("zzz.");  // still in order, but changed since the sort
    return list;
}

std::string eWords(int words) {
    std::string text;
    for (int k = 0; k < words; ++k) text += "e. ";
    return text;
}

// The parse loop as the parse run drives it, without the report.
void BM_ResolveWordsAgainstEntriesSharingTheLetter(benchmark::State& state, bool indexed) {
    const AbbreviationList list = eList(indexed);
    const std::string text = eWords(static_cast<int>(state.range(0)));
    std::int64_t words = 0;
    for (auto _ : state) {
        std::int32_t P = 1;
        std::string Word;
        std::string Delims;
        bool EOS = false;
        bool EOP = false;
        words = 0;
        while (GetNextResolvedWord(list, text, P, Word, Delims, EOS, EOP)) ++words;
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = static_cast<double>(words);
    state.counters["entries"] = static_cast<double>(list.Count());
}

BENCHMARK_CAPTURE(BM_ResolveWordsAgainstEntriesSharingTheLetter, index, true)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResolveWordsAgainstEntriesSharingTheLetter, scan, false)
    ->Arg(1'000)
    ->Unit(benchmark::kMillisecond);

// Sort, with the list refilled outside the timing.
void BM_Sort(benchmark::State& state, std::vector<std::string> (*order)(int)) {
    const std::vector<std::string> entries = order(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        AbbreviationList list;
        for (const std::string& entry : entries) list.Append(entry);
        state.ResumeTiming();
        list.Sort();
        benchmark::DoNotOptimize(list.Count());
    }
}

std::vector<std::string> shuffledOrder(int n) {
    std::vector<std::string> entries;
    for (int k = 0; k < n; ++k) entries.push_back(crafted::numbered(k * 7919 % n));
    return entries;
}

BENCHMARK_CAPTURE(BM_Sort, shuffled, shuffledOrder)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sort, killer, crafted::killerOrder)
    ->Arg(10'000)
    ->Arg(70'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Sort, organ_pipe, crafted::organPipeOrder)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace clausemill

BENCHMARK_MAIN();
