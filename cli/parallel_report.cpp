#include "cli/parallel_report.h"

#include <sched.h>

#include <algorithm>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "parsing/char_classes.h"
#include "report/record_scanner.h"
#include "report/report_text.h"

namespace clausemill {

namespace {

/// The pieces: cut at the first paragraph start (a word byte after CR LF CR LF) at least
/// pieceBytes after the previous cut. A piece's records are held until it is rendered, so when
/// paragraph starts are too far apart for pieces of at most 3 x pieceBytes, the whole text is
/// one piece, rendered as it is scanned.
std::vector<std::string_view> cutIntoPieces(std::string_view text, std::size_t pieceBytes) {
    const std::size_t longestPiece = 3 * pieceBytes;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (text.size() - start > 2 * pieceBytes) {
        std::size_t from = start + pieceBytes;
        std::size_t cut = std::string_view::npos;
        while (true) {
            const std::size_t brk = text.find(ParagraphBreak, from);
            if (brk == std::string_view::npos) break;
            const std::size_t next = brk + ParagraphBreak.size();
            if (next < text.size() && isWordByte(text[next])) {
                cut = next;
                break;
            }
            from = brk + 1;
        }
        const std::size_t end = cut == std::string_view::npos ? text.size() : cut;
        if (end - start > longestPiece) return {text};
        if (cut == std::string_view::npos) break;
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

/// A piece scanned on its own: its records numbered as if the text began with it.
struct ScannedPiece {
    std::string_view text;
    std::int64_t from = 0;  // the piece's first byte in the whole text
    std::vector<WordRecord> records;
    std::vector<std::int64_t> widenedBreaks;  // from the piece's first byte
    std::int64_t codePoints = 0;
};

ScannedPiece scanPiece(std::string_view text, std::int64_t from,
                       const AbbreviationList& abbreviations,
                       const std::shared_ptr<const AbbreviationStarts>& starts,
                       std::span<const std::int64_t> widenedBreaks) {
    ScannedPiece piece{text, from, {}, {}, 0};
    // Prose has a word every six bytes or so.
    piece.records.resize(text.size() / 6 + 16);
    RecordScanner scanner(text, abbreviations, starts);
    std::size_t count = 0;
    while (true) {
        if (count == piece.records.size()) piece.records.resize(2 * count);
        const std::size_t got = scanner.Next(std::span(piece.records).subspan(count));
        if (got == 0) break;
        count += got;
    }
    piece.records.resize(count);
    const std::int64_t to = from + static_cast<std::int64_t>(text.size());
    const auto first = std::lower_bound(widenedBreaks.begin(), widenedBreaks.end(), from);
    for (auto at = first; at != widenedBreaks.end() && *at < to; ++at) {
        piece.widenedBreaks.push_back(*at - from);
    }
    piece.codePoints =
        CountCodePoints(text) - static_cast<std::int64_t>(piece.widenedBreaks.size());
    return piece;
}

/// Gives a piece's records the numbers of the whole text, start being the numbers in force
/// where the piece begins; returns the numbers in force after it.
ParseNumbers renumber(std::vector<WordRecord>& records, ParseNumbers start) {
    for (WordRecord& record : records) {
        if (record.paragraph == 1) {
            record.sentence += start.sentence - 1;  // the paragraph open at the cut goes on
        }
        record.paragraph += start.paragraph - 1;
    }
    return records.empty() ? start : NumbersAfter(records.back());
}

/// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
/// container's CPU set), where more threads would only take turns.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

ParseSummary WriteParallelRendering(std::string_view text, const AbbreviationList& abbreviations,
                                    Rendering& rendering,
                                    std::span<const std::int64_t> widenedBreaks,
                                    const OutputSink& sink, ParallelReportOptions options) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::clamp(usableCores(), 1u, 8u);
    const std::vector<std::string_view> pieces =
        threads > 1 ? cutIntoPieces(text, std::max<std::size_t>(options.pieceBytes, 1))
                    : std::vector<std::string_view>{text};
    if (pieces.size() == 1) return RenderText(text, abbreviations, rendering, widenedBreaks, sink);

    // Windows of pieces in flight, two more than the threads, for the scans and for the
    // renderings, so writing seldom waits and memory holds only the windows' pieces.
    const std::size_t window = static_cast<std::size_t>(threads) + 2;
    const auto starts = std::make_shared<const AbbreviationStarts>(abbreviations);
    std::deque<std::future<ScannedPiece>> scans;
    std::deque<std::future<std::string>> renders;
    std::size_t started = 0;
    auto startScan = [&] {
        const std::string_view piece = pieces[started++];
        const auto from = static_cast<std::int64_t>(piece.data() - text.data());
        scans.push_back(std::async(std::launch::async, scanPiece, piece, from,
                                   std::cref(abbreviations), std::cref(starts), widenedBreaks));
    };
    auto writeOldest = [&] {
        const std::string output = renders.front().get();
        renders.pop_front();
        if (!output.empty()) sink(output);
    };

    std::string head;
    rendering.Begin(head);
    if (!head.empty()) sink(head);
    ParseSummary summary;
    ParseNumbers numbers;
    std::int64_t codePoints = 0;
    while (started < pieces.size() && scans.size() < window) startScan();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        auto piece = std::make_shared<ScannedPiece>(scans.front().get());
        scans.pop_front();
        if (started < pieces.size()) startScan();
        numbers = renumber(piece->records, numbers);
        summary.Add(piece->records);
        const PieceContext context{k == 0, k + 1 == pieces.size(), piece->from, codePoints,
                                   piece->widenedBreaks};
        codePoints += piece->codePoints;
        renders.push_back(std::async(std::launch::async, [&rendering, piece, context] {
            std::string output;
            // Coloured prose makes about 5.6 bytes of report a byte; only what is written is
            // touched.
            output.reserve(piece->text.size() * 8);
            rendering.Piece(context, piece->text, piece->records, output);
            return output;
        }));
        if (renders.size() >= window) writeOldest();
    }
    while (!renders.empty()) writeOldest();
    summary.AddCharacters(codePoints);
    std::string tail;
    rendering.End(summary, tail);
    if (!tail.empty()) sink(tail);
    return summary;
}

void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options) {
    const std::unique_ptr<Rendering> report = MakeReportTextRendering(color);
    WriteParallelRendering(text, abbreviations, *report, {}, sink, options);
}

}  // namespace clausemill
