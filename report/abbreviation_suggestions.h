#pragma once
// Suggestions for the abbreviation list: the entries a text lacks, each with its evidence.
//
// A candidate is a word followed by a period, or a word with inner periods ("e.g"), whose
// period the list in use takes as a sentence end, written as a list file would hold it:
// "approx.", "Fig.", "e.g". For each, the evidence a person can check: how often it occurs so,
// how often the next word then begins with a lower-case letter or a digit (a sentence end
// rarely does), how often its letters occur as a word without the period, and how many
// sentence ends of this text adding it to the list would remove. One score ranks them; its
// formula and the reasons for it are in docs/tuning.md.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

class AbbreviationList;

struct AbbreviationSuggestion {
    std::string entry;                  // as a list file holds it
    double score = 0;                   // higher: more likely an abbreviation
    std::int64_t count = 0;             // occurrences where a period of it ends a sentence
    std::int64_t nextLowerOrDigit = 0;  // of those, followed by a word in lower case or a digit
    std::int64_t withoutPeriod = 0;     // its letters as a word of their own, with no period
    std::int64_t endsRemoved = 0;       // sentence ends of the text that adding it removes
    std::int64_t exampleOffset = 0;     // byte offset of its first occurrence in the text
    std::string example;                // the text around that occurrence, on one line
    friend bool operator==(const AbbreviationSuggestion&, const AbbreviationSuggestion&) = default;
};

struct SuggestionOptions {
    std::int64_t minCount = 2;  // fewer occurrences are no evidence
    unsigned threads = 1;       // 0: the cores this process may use (at most 8)
    std::size_t pieceBytes = 0;  // pieces worked on apart; 0: chosen by the text's size
    /// Set (from any thread) to give up: the work then ends soon, with SuggestionsStopped.
    const std::atomic<bool>* stop = nullptr;
};

/// Thrown by the suggestions once SuggestionOptions::stop is set.
class SuggestionsStopped : public std::runtime_error {
public:
    SuggestionsStopped() : std::runtime_error("the suggestions were stopped") {}
};

/// The candidates text (with CR LF line breaks, as a parse reads it) holds for abbreviations
/// (sorted), best first: by score, then by count, then by entry. Only candidates that occur
/// at least minCount times and whose entry removes at least one sentence end are given;
/// numbers ("3.", a decimal point) and entries of more than 64 bytes or 8 periods are never
/// proposed. Each candidate's endsRemoved is exact: the sentence ends of the parse with
/// abbreviations less those of the parse with abbreviations and the entry.
std::vector<AbbreviationSuggestion> SuggestAbbreviations(std::string_view text,
                                                         const AbbreviationList& abbreviations,
                                                         const SuggestionOptions& options = {});

struct TextStretch;

/// The suggestions worked out a piece at a time (pieces as text_pieces.h cuts them), so that a
/// text can be tallied while the rest of it is still read: AddPiece for every piece, from any
/// thread and in any order; then Finish. SuggestAbbreviations is this over a whole text. What
/// is kept grows with the text, never with the number of candidates times what one costs to
/// try: a few bytes a candidate occurrence and a place where one could match.
class SuggestionTally {
public:
    SuggestionTally(const AbbreviationList& abbreviations, SuggestionOptions options);
    ~SuggestionTally();
    SuggestionTally(const SuggestionTally&) = delete;
    SuggestionTally& operator=(const SuggestionTally&) = delete;

    /// Tallies text[piece.from, piece.to) on this thread. The text's bytes up to the piece's end
    /// (and the byte after it, a word's first, unless the text ends there) must stay where they
    /// are, unchanged, until Finish; the list must outlive the tally.
    void AddPiece(std::string_view text, const TextStretch& piece);

    /// The suggestions of the whole text, every piece of which was added. The pieces are gone
    /// over again here, for the candidates that occur often enough, on options.threads.
    std::vector<AbbreviationSuggestion> Finish(std::string_view text);

private:
    struct Pieces;
    const AbbreviationList& abbreviations_;
    SuggestionOptions options_;
    std::unique_ptr<Pieces> pieces_;
};

/// What the score is made of, besides a candidate's own evidence: the text's words and the
/// candidate occurrences of all candidates, with how many of those the next word in lower
/// case or a digit follows.
struct SuggestionBase {
    std::int64_t words = 0;
    std::int64_t periodEnds = 0;
    std::int64_t periodEndsNextLowerOrDigit = 0;
};

/// The score of docs/tuning.md: the log-likelihood ratios of the period and of the next
/// word's case, weighed by the entry's length, inner periods and uses without the period.
double SuggestionScore(std::string_view entry, std::int64_t count, std::int64_t nextLowerOrDigit,
                       std::int64_t withoutPeriod, const SuggestionBase& base);

/// The suggestions as tab-separated values with a header: entry, score (four decimals),
/// count, next_lower_or_digit, without_period, ends_removed, example ('\' written '\\').
void AppendSuggestionsTsv(std::string& out, std::span<const AbbreviationSuggestion> suggestions);

}  // namespace clausemill
