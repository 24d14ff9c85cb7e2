#include <algorithm>
#include <vector>

#include "report/record_scanner.h"
#include "report/rendering.h"

namespace clausemill {

namespace {

// Words a piece holds: its records stay small (a few hundred kilobytes) while the rendering's
// per-piece work is spread over many words.
constexpr std::size_t kPieceWords = 8192;
constexpr std::size_t kSinkBytes = std::size_t{1} << 20;

}  // namespace

ParseSummary RenderText(std::string_view text, const AbbreviationList& abbreviations,
                        Rendering& rendering, std::span<const std::int64_t> widenedBreaks,
                        const OutputSink& sink) {
    ParseSummary summary;
    std::string out;
    auto drain = [&](bool always) {
        if (!out.empty() && (always || out.size() >= kSinkBytes)) {
            sink(out);
            out.clear();
        }
    };
    rendering.Begin(out);

    RecordScanner scanner(text, abbreviations);
    std::vector<WordRecord> records(kPieceWords);
    std::vector<WordRecord> next(kPieceWords);
    std::size_t count = scanner.Next(records);
    std::vector<std::int64_t> pieceBreaks;
    std::int64_t from = 0;
    std::int64_t codePoints = 0;
    auto widened = widenedBreaks.begin();
    while (true) {
        // A piece ends with its last word's run; the last piece, with the text.
        const std::size_t nextCount = count == 0 ? 0 : scanner.Next(next);
        const bool last = nextCount == 0;
        const std::int64_t to = last ? static_cast<std::int64_t>(text.size())
                                     : records[count - 1].end();
        const std::string_view piece =
            text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        pieceBreaks.clear();
        for (; widened != widenedBreaks.end() && *widened < to; ++widened) {
            pieceBreaks.push_back(*widened - from);
        }
        for (std::size_t k = 0; k < count; ++k) {
            records[k].start -= static_cast<std::int32_t>(from);
        }
        const PieceContext context{from == 0, last, from, codePoints, pieceBreaks};
        rendering.Piece(context, piece, std::span(records.data(), count), out);
        summary.Add(std::span(records.data(), count));
        drain(false);
        codePoints += CountCodePoints(piece) - static_cast<std::int64_t>(pieceBreaks.size());
        if (last) break;
        from = to;
        std::swap(records, next);
        count = nextCount;
    }
    summary.AddCharacters(codePoints);
    rendering.End(summary, out);
    drain(true);
    return summary;
}

}  // namespace clausemill
