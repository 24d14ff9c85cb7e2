// Speed of the parsing core against two yardsticks, on the same in-memory text of 1, 10 and
// 100 MiB: the floor (one pass of a 256-entry table over the bytes, the least any scanner of
// this design can do) and ICU's word break iterator (a general-purpose word splitter).
// After the runs a table gives MB/s and the ratios parse/floor and ICU/parse per size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/corpus.h"
#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"
#include "parsing/record_scanner.h"

#ifdef CLAUSEMILL_HAVE_ICU
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#endif

namespace clausemill {
namespace {

constexpr std::size_t kSizesMiB[] = {1, 10, 100};

// Each size's text is built on first use and shared by all three measurements.
const std::string& TextOfSize(std::size_t mebibytes) {
    static std::map<std::size_t, std::string> texts;
    auto it = texts.find(mebibytes);
    if (it == texts.end()) it = texts.emplace(mebibytes, RepeatedCorpus(mebibytes)).first;
    return it->second;
}

void SetBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// (a) The floor: one table look-up per byte, summed so the loop cannot be dropped.
void BM_TableFloor(benchmark::State& state, std::size_t mebibytes) {
    const std::string& text = TextOfSize(mebibytes);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const char c : text) sum += WordChars[static_cast<unsigned char>(c)];
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    SetBytes(state, text);
}

// (d) A reference, not a target: the least a scanner that goes word by word costs here. It
// skips word bytes, then delimiter bytes, with the table, and counts words; it writes nothing
// and looks at no sentence ender. (b) cannot be cheaper than this walk.
void BM_WordWalk(benchmark::State& state, std::size_t mebibytes) {
    const std::string& text = TextOfSize(mebibytes);
    std::int64_t words = 0;
    for (auto _ : state) {
        const char* at = text.data();
        const char* const end = at + text.size();
        words = 0;
        while (at < end && !isWordByte(*at)) ++at;
        while (at < end) {
            while (at < end && isWordByte(*at)) ++at;
            while (at < end && !isWordByte(*at)) ++at;
            ++words;
        }
        benchmark::DoNotOptimize(words);
    }
    state.counters["words"] = static_cast<double>(words);
    SetBytes(state, text);
}

// (b) The parse loop as the parse run drives it, without the report.
void BM_ParseLoop(benchmark::State& state, std::size_t mebibytes) {
    const std::string& text = TextOfSize(mebibytes);
    const AbbreviationList list = BuiltInAbbreviations();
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
        benchmark::DoNotOptimize(Word.data());
    }
    state.counters["words"] = static_cast<double>(words);
    SetBytes(state, text);
}

// (e) The parse run's scan on its bulk path: the records of every word (bounds, flags, numbers,
// the abbreviation step), many at a time, as a rendering takes them; nothing is rendered.
void BM_BulkRecords(benchmark::State& state, std::size_t mebibytes) {
    const std::string& text = TextOfSize(mebibytes);
    const AbbreviationList list = BuiltInAbbreviations();
    std::vector<WordRecord> records(4096);
    std::int64_t words = 0;
    for (auto _ : state) {
        RecordScanner scanner(text, list);
        words = 0;
        while (const std::size_t count = scanner.Next(records)) words += static_cast<std::int64_t>(count);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["words"] = static_cast<double>(words);
    SetBytes(state, text);
}

#ifdef CLAUSEMILL_HAVE_ICU
// (c) ICU's word break iterator over the same text, decoded to UTF-16 outside the timing.
void BM_IcuWordBreak(benchmark::State& state, std::size_t mebibytes) {
    const std::string& text = TextOfSize(mebibytes);
    static std::map<std::size_t, icu::UnicodeString> unicodeTexts;
    auto it = unicodeTexts.find(mebibytes);
    if (it == unicodeTexts.end()) {
        it = unicodeTexts.emplace(mebibytes, icu::UnicodeString::fromUTF8(text)).first;
    }
    const icu::UnicodeString& unicode = it->second;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale("en_US"), status));
    if (U_FAILURE(status)) {
        state.SkipWithError(u_errorName(status));
        return;
    }
    std::int64_t boundaries = 0;
    for (auto _ : state) {
        words->setText(unicode);
        boundaries = 0;
        while (words->next() != icu::BreakIterator::DONE) ++boundaries;
        benchmark::DoNotOptimize(boundaries);
    }
    state.counters["boundaries"] = static_cast<double>(boundaries);
    SetBytes(state, text);
}
#endif

// Passes every run on to the console and keeps the real time per iteration of each, by name.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            secondsByName_[run.run_name.function_name].push_back(seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Median seconds per iteration of the named benchmark, or 0 when it did not run.
    double Seconds(const std::string& name) const {
        const auto it = secondsByName_.find(name);
        if (it == secondsByName_.end()) return 0;
        std::vector<double> times = it->second;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> secondsByName_;
};

std::string NameOf(const char* what, std::size_t mebibytes) {
    return std::string(what) + "/" + std::to_string(mebibytes) + "MiB";
}

void RegisterAll() {
    for (const std::size_t size : kSizesMiB) {
        benchmark::RegisterBenchmark(NameOf("floor", size).c_str(), BM_TableFloor, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(NameOf("parse", size).c_str(), BM_ParseLoop, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(NameOf("walk", size).c_str(), BM_WordWalk, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(NameOf("records", size).c_str(), BM_BulkRecords, size)
            ->Unit(benchmark::kMillisecond);
#ifdef CLAUSEMILL_HAVE_ICU
        benchmark::RegisterBenchmark(NameOf("icu", size).c_str(), BM_IcuWordBreak, size)
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

void PrintSummary(const CollectingReporter& reporter) {
    auto megabytesPerSecond = [](std::size_t bytes, double seconds) {
        return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
    };
    std::printf("\nMB/s (10^6 bytes per second of real time) and ratios of times\n");
    std::printf("%6s %12s %12s %12s %13s %11s %14s %10s %8s\n", "size", "floor (a)",
                "parse (b)", "ICU (c)", "b/a (<=6.5)", "c/b", "parse ns/byte", "walk (d)",
                "d/a");
    for (const std::size_t size : kSizesMiB) {
        const double a = reporter.Seconds(NameOf("floor", size));
        const double b = reporter.Seconds(NameOf("parse", size));
        const double c = reporter.Seconds(NameOf("icu", size));
        const double d = reporter.Seconds(NameOf("walk", size));
        if (a == 0 && b == 0 && c == 0) continue;
        const std::size_t bytes = TextOfSize(size).size();
        char ratioBA[32] = "-";
        char ratioCB[32] = "-";
        if (a > 0 && b > 0) std::snprintf(ratioBA, sizeof ratioBA, "%.2f", b / a);
        if (b > 0 && c > 0) std::snprintf(ratioCB, sizeof ratioCB, "%.1f", c / b);
        std::printf("%3zuMiB %12.0f %12.0f %12.0f %13s %11s %14.3f %10.0f %8.2f\n", size,
                    megabytesPerSecond(bytes, a), megabytesPerSecond(bytes, b),
                    megabytesPerSecond(bytes, c), ratioBA, ratioCB,
                    b > 0 ? b * 1e9 / static_cast<double>(bytes) : 0.0,
                    megabytesPerSecond(bytes, d), a > 0 ? d / a : 0.0);
    }
    // A pass against the floor at each size, with its verdict at 10 and 100 MiB.
    auto printTarget = [&](const char* title, const char* name, const char* label,
                           const char* ratio, double limit) {
        std::printf("\nTarget: %s within %gx of the floor (a) at 10 and 100 MiB\n", title, limit);
        std::printf("%6s %12s %12s %8s %s\n", "size", "floor (a)", label, ratio, "target");
        for (const std::size_t size : kSizesMiB) {
            const double a = reporter.Seconds(NameOf("floor", size));
            const double x = reporter.Seconds(NameOf(name, size));
            if (a == 0 || x == 0) continue;
            const std::size_t bytes = TextOfSize(size).size();
            std::printf("%3zuMiB %12.0f %12.0f %8.2f %s\n", size, megabytesPerSecond(bytes, a),
                        megabytesPerSecond(bytes, x), x / a,
                        size < 10 ? "(not a target size)" : x / a <= limit ? "met" : "not met");
        }
    };
    printTarget("the per-call loop (b: GetNextWord, then IsAbbreviation where the step applies, "
                "on the built-in list)", "parse", "parse (b)", "b/a", 6.5);
    printTarget("the bulk scan (e: records, abbreviation step included)", "records",
                "records (e)", "e/a", 3);
#ifndef CLAUSEMILL_HAVE_ICU
    std::printf("ICU was not found when this program was built: the word break iterator "
                "comparison (c) was skipped.\n");
#endif
}

}  // namespace
}  // namespace clausemill

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifndef CLAUSEMILL_HAVE_ICU
    std::printf("ICU not found at build time: skipping the ICU word break iterator.\n");
#endif
    clausemill::RegisterAll();
    // Colour only on a terminal, as the library's own console output does.
    clausemill::CollectingReporter reporter(
        ::isatty(::fileno(stdout)) != 0 ? benchmark::ConsoleReporter::OO_ColorTabular
                                        : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    clausemill::PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
