#include <algorithm>
#include <vector>

#include "parsing/record_scanner.h"
#include "report/rendering.h"

namespace clausemill {

namespace {

// Words a rendered stretch holds, and the output handed on at a time: small enough that the
// records and the output of a stretch stay in the processor's cache until they are written
// (JSON Lines writes over a hundred bytes a word), large enough to spread the per-stretch work.
constexpr std::size_t kStretchWords = 2048;
constexpr std::size_t kSinkBytes = std::size_t{256} << 10;

}  // namespace

ParseNumbers RenderPiece(std::string_view piece, const PieceContext& context,
                         RecordScanner& scanner, const Rendering& rendering,
                         ParseSummary& summary, std::string& out, const OutputSink& sink) {
    std::vector<WordRecord> records(kStretchWords);
    std::vector<WordRecord> next(kStretchWords);
    std::size_t count = scanner.Next(records);
    std::vector<std::int64_t> breaks;
    std::int64_t from = 0;
    std::int64_t codePoints = context.codePointOffset;
    auto widened = context.widenedBreaks.begin();
    while (true) {
        // A stretch ends with its last word's run; the piece's last, with the piece.
        const std::size_t nextCount = count == 0 ? 0 : scanner.Next(next);
        const bool lastStretch = nextCount == 0;
        const std::int64_t to = lastStretch ? static_cast<std::int64_t>(piece.size())
                                            : records[count - 1].end();
        const std::string_view stretch =
            piece.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        breaks.clear();
        for (; widened != context.widenedBreaks.end() && *widened < to; ++widened) {
            breaks.push_back(*widened - from);
        }
        for (std::size_t k = 0; k < count; ++k) {
            records[k].start -= static_cast<std::int32_t>(from);
        }
        const PieceContext part{context.first && from == 0, context.last && lastStretch,
                                context.byteOffset + from, codePoints, breaks,
                                context.numbering};
        rendering.Piece(part, stretch, std::span(records.data(), count), out);
        if (rendering.UsesSummary()) summary.Add(std::span(records.data(), count));
        if (out.size() >= kSinkBytes) {
            sink(out);
            out.clear();
        }
        const std::int64_t stretchCodePoints =
            CountCodePoints(stretch) - static_cast<std::int64_t>(breaks.size());
        codePoints += stretchCodePoints;
        summary.AddCharacters(stretchCodePoints);
        if (lastStretch) break;
        from = to;
        std::swap(records, next);
        count = nextCount;
    }
    return scanner.Numbers();
}

ParseSummary RenderText(std::string_view text, const AbbreviationList& abbreviations,
                        Rendering& rendering, std::span<const std::int64_t> widenedBreaks,
                        const OutputSink& sink) {
    ParseSummary summary;
    std::string out;
    rendering.Begin(out);
    RecordScanner scanner(text, abbreviations);
    RenderPiece(text, PieceContext{true, true, 0, 0, widenedBreaks, {}}, scanner, rendering,
                summary, out, sink);
    rendering.End(summary, out);
    if (!out.empty()) sink(out);
    return summary;
}

ParseSummary SummarizeText(std::string_view text, const AbbreviationList& abbreviations,
                           std::span<const std::int64_t> widenedBreaks) {
    // Writes nothing: the records only go to the summary.
    class SummaryOnly final : public Rendering {
    public:
        void Begin(std::string&) override {}
        void Piece(const PieceContext&, std::string_view, std::span<const WordRecord>,
                   std::string&) const override {}
        bool WritesPieces() const override { return false; }
        void End(const ParseSummary&, std::string&) override {}
    } rendering;
    return RenderText(text, abbreviations, rendering, widenedBreaks, [](std::string_view) {});
}

}  // namespace clausemill
