// Statistics of a parse as "key: value" lines, written at the end (see docs/formats.md for the
// keys, which stay stable):
//   paragraphs, sentences, words     those that hold a word (no trailing empty heading)
//   characters                       code points of the input as decoded, as offsets count
//   words_per_sentence_mean          two decimals
//   words_per_sentence_median        the middle length, or the mean of the two middle ones
//   words_per_sentence_longest
//   abbreviation_source              built-in, Abbrev1.txt, or the file given
//   abbreviation_entries             entries in the list

#include "report/rendering.h"

#include "report/decimal_text.h"
#include "report/display_rule.h"
#include "report/output_text.h"

namespace clausemill {

namespace {

class Stats final : public Rendering {
public:
    Stats(std::string source, std::int64_t entries)
        : source_(std::move(source)), entries_(entries) {}

    void Begin(std::string&) override {}
    void Piece(const PieceContext&, std::string_view, std::span<const WordRecord>,
               std::string&) const override {}
    bool WritesPieces() const override { return false; }

    void End(const ParseSummary& summary, std::string& out) override {
        auto line = [&out](std::string_view key) { out.append(key).append(": "); };
        line("paragraphs");
        AppendDecimal(out, summary.Paragraphs());
        line("\nsentences");
        AppendDecimal(out, summary.Sentences());
        line("\nwords");
        AppendDecimal(out, summary.Words());
        line("\ncharacters");
        AppendDecimal(out, summary.Characters());
        line("\nwords_per_sentence_mean");
        AppendTwoDecimals(out, summary.MeanWordsPerSentence());
        line("\nwords_per_sentence_median");
        // A whole number or a half: "12", "12.5".
        AppendWholeOrHalf(out, summary.MedianWordsPerSentence());
        line("\nwords_per_sentence_longest");
        AppendDecimal(out, summary.LongestSentence());
        line("\nabbreviation_source");
        AppendDisplayed(out, source_);
        line("\nabbreviation_entries");
        AppendDecimal(out, entries_);
        out.push_back('\n');
    }

private:
    std::string source_;
    std::int64_t entries_;
};

}  // namespace

std::unique_ptr<Rendering> MakeStatsRendering(const RenderOptions& options) {
    return std::make_unique<Stats>(options.abbreviationSource, options.abbreviationCount);
}

}  // namespace clausemill
