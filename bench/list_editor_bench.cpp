// The abbreviation list editor's Remove on a million-entry list: Ctrl+A then Remove, half the
// rows (one range) then Remove, and all rows but the last, each until the list has painted
// again; held to a second.
// Beside them the former way (a find and an erase in the lines for each selected row) on
// 20,000 rows, whose time grows with the square of the rows: what a million cost before.
//
// A plain main with steady_clock, as window_bench: each figure is one whole command with its
// events and paint. Each is the best of three runs (other work on a shared machine only adds).
//
// Usage: list_editor_bench

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/abbreviation_dialog.h"
#include "ui/abbreviations_in_use.h"

namespace clausemill {
namespace {

constexpr int kRows = 1'000'000;
constexpr int kFormerRows = 20'000;
constexpr int kRepetitions = 3;
constexpr double kMaxRemoveMs = 1000.0;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Entries in descending order, so the sort has work to do, as in the hostile tests.
std::vector<std::string> Entries(int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = count; i-- > 0;) lines.push_back("Ab" + std::to_string(i) + ".");
    return lines;
}

// One Remove of the rows [0, rows) of a fresh dialog on lines, until the list has painted.
double TimeRemove(const std::vector<std::string>& lines, int rows) {
    AbbreviationsInUse inUse;
    inUse.Assign(lines);
    AbbreviationDialog dialog(inUse);
    dialog.show();
    QCoreApplication::processEvents();
    QListView& list = *dialog.listView();
    const Clock::time_point start = Clock::now();
    if (rows == static_cast<int>(lines.size())) {
        list.selectAll();  // Ctrl+A
    } else {
        list.selectionModel()->select(
            QItemSelection(list.model()->index(0, 0), list.model()->index(rows - 1, 0)),
            QItemSelectionModel::Select);
    }
    dialog.removeSelected();
    QCoreApplication::processEvents();
    const QPixmap painted = list.viewport()->grab();
    const double ms = MillisecondsSince(start);
    if (painted.isNull() || dialog.lines().size() != lines.size() - static_cast<std::size_t>(rows)) {
        std::fprintf(stderr, "list_editor_bench: the rows were not removed\n");
        std::exit(EXIT_FAILURE);
    }
    return ms;
}

// The former Remove: for each selected row, the first equal line found and erased.
double TimeFormerRemove(const std::vector<std::string>& lines) {
    AbbreviationsInUse inUse;
    inUse.Assign(lines);
    AbbreviationDialog dialog(inUse);
    const QStringList shown = dialog.shownEntries();
    std::vector<std::string> left = lines;
    const Clock::time_point start = Clock::now();
    for (const QString& entry : shown) {
        const auto it = std::find(left.begin(), left.end(), entry.toStdString());
        if (it != left.end()) left.erase(it);
    }
    return MillisecondsSince(start);
}

template <typename Run>
double Best(Run run) {
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) best = std::min(best, run());
    return best;
}

}  // namespace
}  // namespace clausemill

int main(int argc, char** argv) {
    using namespace clausemill;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::vector<std::string> million = Entries(kRows);
    const double all = Best([&] { return TimeRemove(million, kRows); });
    const double half = Best([&] { return TimeRemove(million, kRows / 2); });
    const double allButOne = Best([&] { return TimeRemove(million, kRows - 1); });
    const double former = Best([&] { return TimeFormerRemove(Entries(kFormerRows)); });
    const double formerAtMillion = former * (static_cast<double>(kRows) / kFormerRows) *
                                   (static_cast<double>(kRows) / kFormerRows);
    std::printf("%-44s %12s\n", "command", "ms");
    std::printf("%-44s %12.0f\n", "Ctrl+A, Remove: 1,000,000 rows", all);
    std::printf("%-44s %12.0f\n", "half selected, Remove: 500,000 of 1,000,000", half);
    std::printf("%-44s %12.0f\n", "all but one, Remove: 999,999 of 1,000,000", allButOne);
    std::printf("%-44s %12.0f\n", "former Remove, all of 20,000 rows", former);
    std::printf("%-44s %12.0f\n", "  the same grown to 1,000,000 (x 2,500)", formerAtMillion);
    const bool met = all <= kMaxRemoveMs && half <= kMaxRemoveMs && allButOne <= kMaxRemoveMs;
    std::printf("target: Remove of a million rows within %.0f ms: %s\n", kMaxRemoveMs,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
