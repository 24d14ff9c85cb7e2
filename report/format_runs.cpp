#include "report/format_runs.h"

#include <algorithm>

namespace clausemill {

std::size_t RunIndexAt(std::span<const FormatRun> runs, std::uint64_t position) {
    if (runs.back().start <= position) return runs.size() - 1;
    const auto after = std::upper_bound(
        runs.begin(), runs.end(), position,
        [](std::uint64_t at, const FormatRun& run) { return at < run.start; });
    return after == runs.begin() ? 0 : static_cast<std::size_t>(after - runs.begin()) - 1;
}

// Be careful here: the runs must stay free of empty and of adjacent equal runs, which the
// views, the stream pane's output and the tests rely on.
void FormatRuns::insert(std::uint32_t position, std::uint32_t length, std::uint32_t oldLength,
                        TextFormat format) {
    if (length == 0) return;
    if (runs_.empty()) {
        runs_.push_back(FormatRun{0, format});
        return;
    }
    // The run holding position (the last run at the very end) grows when it has the format.
    const std::size_t holder = RunIndexAt(runs_, position);
    auto shiftFrom = [&](std::size_t first) {
        for (std::size_t i = first; i < runs_.size(); ++i) runs_[i].start += length;
    };
    if (runs_[holder].format == format) {
        shiftFrom(holder + 1);
        return;
    }
    // Make a run start at position: at is its index (runs_.size() at the end of the text).
    std::size_t at = holder;
    if (position == oldLength) {
        at = runs_.size();
    } else if (runs_[holder].start != position) {
        at = holder + 1;
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at),
                     FormatRun{position, runs_[holder].format});
    }
    shiftFrom(at);
    const bool joinsPrevious = at > 0 && runs_[at - 1].format == format;
    if (!joinsPrevious) {
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(at), FormatRun{position, format});
    }
}

}  // namespace clausemill
