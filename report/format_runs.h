#pragma once
// Colour and bold over a stretch of report text, as a list of runs: what the in-memory pane
// holds, what the stream pane keeps for its last lines, and what the window's view paints.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "report/report_pane.h"

namespace clausemill {

struct TextFormat {
    Color color = Black;
    bool bold = false;
    friend constexpr bool operator==(TextFormat, TextFormat) = default;
};

/// A stretch of the text, from start to the next run's start (or the end), in one format.
/// Eight bytes: a book's report holds about a million runs. Starts are 32-bit offsets, so a
/// holder keeps its text under 4 GiB.
struct FormatRun {
    std::uint32_t start = 0;
    TextFormat format;
};
static_assert(sizeof(FormatRun) == 8);

/// The index of the run that holds byte position: the last run starting at or before it (0
/// for a position before every run). runs must not be empty. The report is written and read
/// mostly at its end, so a position in the last run needs no search.
std::size_t RunIndexAt(std::span<const FormatRun> runs, std::uint64_t position);

/// The runs of a text that grows by appends and by insertions, kept in order with no empty run
/// and no two adjacent runs in the same format.
class FormatRuns {
public:
    const std::vector<FormatRun>& runs() const { return runs_; }
    bool empty() const { return runs_.empty(); }
    void clear() { runs_.clear(); }

    /// The format of the byte at position; the text must have at least one run.
    TextFormat at(std::uint64_t position) const {
        return runs_[RunIndexAt(runs_, position)].format;
    }

    /// Records that the text grew at its end, from position on, in format: what insert does
    /// at the end, without its search.
    void append(std::uint32_t position, TextFormat format) {
        if (runs_.empty()) {
            runs_.push_back(FormatRun{0, format});
        } else if (runs_.back().format != format) {
            runs_.push_back(FormatRun{position, format});
        }
    }

    /// Records that length bytes in format were put into the text at position, the text having
    /// been oldLength bytes long: runs from position on move, a run it falls inside is split.
    void insert(std::uint32_t position, std::uint32_t length, std::uint32_t oldLength,
                TextFormat format);

private:
    std::vector<FormatRun> runs_;
};

}  // namespace clausemill
