#include "report/abbreviation_suggestions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"
#include "parsing/piece_cuts.h"
#include "parsing/record_scanner.h"
#include "parsing/word_scanner.h"
#include "parsing/worker_pool.h"
#include "report/decimal_text.h"
#include "report/output_text.h"
#include "report/text_context.h"

namespace clausemill {

namespace {

constexpr std::size_t kLongestEntry = 64;
constexpr int kMostPeriods = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

/// Whether a chain of word pieces goes on across the period at text[at]: a word piece follows
/// it, and not a digit (a decimal point, "3.14", or "Fig.3" ends the entry at the period).
bool chainGoesOn(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at] == '.' && isWordByte(text[at + 1]) &&
           !isDigit(text[at + 1]);
}

std::size_t wordEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && isWordByte(text[at])) ++at;
    return at;
}

/// Where the chain of word pieces and periods that holds the word starting at wordStart
/// begins: back over "piece." as long as the chain goes on there.
std::size_t chainStart(std::string_view text, std::size_t wordStart) {
    std::size_t start = wordStart;
    while (start >= 2 && chainGoesOn(text, start - 1) && isWordByte(text[start - 2])) {
        std::size_t before = start - 2;
        while (before > 0 && isWordByte(text[before - 1])) --before;
        if (wordStart - before > kLongestEntry) break;
        start = before;
    }
    return start;
}

/// The end of the candidate that starts at start: word pieces joined by periods, and the
/// period after the last piece if there is one.
std::size_t candidateEnd(std::string_view text, std::size_t start) {
    std::size_t end = wordEnd(text, start);
    for (int periods = 1; periods < kMostPeriods && chainGoesOn(text, end); ++periods) {
        const std::size_t next = wordEnd(text, end + 1);
        if (next - start > kLongestEntry) break;
        end = next;
    }
    if (end < text.size() && text[end] == '.') ++end;
    return end;
}

/// How often each word of a piece occurs: open addressing with linear probing over slots that
/// hold a word's first eight bytes, its length and where it is in the piece, so most lookups
/// read nothing but the slot. Every word of the text passes through here; the standard map,
/// with a node per key and a comparison in the text, took half of the suggestions' time. Words
/// longer than an entry can be are not counted.
class WordCounts {
public:
    explicit WordCounts(std::string_view piece) : piece_(piece), slots_(1024) {}

    void Add(std::size_t at, std::size_t length) {
        if (length > kLongestEntry) return;
        const std::uint64_t head = headOf(piece_.data() + at, length, piece_.size() - at);
        std::size_t slot = hashOf(head, length) & (slots_.size() - 1);
        while (slots_[slot].count != 0) {
            if (holds(slots_[slot], piece_.data() + at, length, head)) {
                ++slots_[slot].count;
                return;
            }
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = {head, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length), 1};
        if (++used_ * 4 > slots_.size() * 3) grow();
    }

    std::int64_t Count(std::string_view word) const {
        if (word.size() > kLongestEntry) return 0;
        const std::uint64_t head = headOf(word.data(), word.size(), word.size());
        for (std::size_t slot = hashOf(head, word.size()) & (slots_.size() - 1);
             slots_[slot].count != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            if (holds(slots_[slot], word.data(), word.size(), head)) return slots_[slot].count;
        }
        return 0;
    }

private:
    struct Slot {
        std::uint64_t head = 0;  // the first eight bytes, zeros after a shorter word
        std::uint32_t at = 0;
        std::uint32_t length = 0;
        std::int64_t count = 0;  // 0: empty
    };

    /// The first eight bytes of a word (zeros after a shorter one); readable is how many bytes
    /// from word on may be read, so a short word is read in one load where the text allows.
    static std::uint64_t headOf(const char* word, std::size_t length, std::size_t readable) {
        std::uint64_t head = 0;
        if (readable >= 8) {
            std::memcpy(&head, word, 8);
            if (length < 8) head &= ~std::uint64_t{0} >> (64 - 8 * length);
        } else {
            std::memcpy(&head, word, std::min<std::size_t>(length, 8));
        }
        return head;
    }

    static std::uint64_t hashOf(std::uint64_t head, std::size_t length) {
        const std::uint64_t hash = (head ^ (length * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
        return hash ^ (hash >> 31);
    }

    bool holds(const Slot& slot, const char* word, std::size_t length, std::uint64_t head) const {
        return slot.head == head && slot.length == length &&
               (length <= 8 || std::memcmp(piece_.data() + slot.at + 8, word + 8, length - 8) == 0);
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.count == 0) continue;
            std::size_t at = hashOf(slot.head, slot.length) & (slots_.size() - 1);
            while (slots_[at].count != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::string_view piece_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

/// One entry's evidence within one piece of the text.
struct Tally {
    std::int64_t count = 0;
    std::int64_t nextLowerOrDigit = 0;
    std::int64_t endsRemoved = 0;
    std::int64_t firstAt = -1;   // byte offset in the whole text of the first occurrence
    std::int64_t firstEnd = 0;   // and where it ends
    std::int32_t windowEnd = 0;  // 1-based in the piece: where its last window ended
    std::int8_t wordListed = -1;   // whether its first piece is listed as it stands; -1: unknown
    std::shared_ptr<AbbreviationList> alone;  // the entry as a list of its own
};

/// The scanner's in/out arguments for the two parses a window compares.
struct Parse {
    std::int32_t P = 1;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    std::int64_t ends = 0;
};

/// How one piece of the text adds up: its candidates and the entries that could match in it,
/// and its words without a period.
class PieceTally {
public:
    PieceTally(std::string_view text, TextStretch stretch, const AbbreviationList& abbreviations)
        : plainWords(stretch.of(text)), text_(text), piece_(stretch.of(text)),
          from_(stretch.from), abbreviations_(abbreviations) {}

    void Run() {
        if (piece_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::length_error("a stretch of the text that cannot be cut is longer than a "
                                    "parse can take");
        }
        RecordScanner scanner(piece_, abbreviations_);
        std::vector<WordRecord> records(4096);
        while (const std::size_t got = scanner.Next(records)) {
            for (std::size_t k = 0; k < got; ++k) add(records[k]);
        }
    }

    WordCounts plainWords;
    std::unordered_map<std::string_view, Tally> entries;
    SuggestionBase base;

    std::int64_t From() const { return from_; }

private:
    void add(const WordRecord& record) {
        ++base.words;
        const auto start = static_cast<std::size_t>(from_ + record.start);
        const auto end = static_cast<std::size_t>(from_ + record.wordEnd());
        if (holdsPeriod(record)) {
            // A listed abbreviation: the scanner's word before its first period.
            tryEntriesAt(record, start, wordEnd(text_, start));
        } else if (end < text_.size() && text_[end] == '.') {
            tryEntriesAt(record, start, end);
        } else if (start < 2 || text_[start - 1] != '.' || !isWordByte(text_[start - 2])) {
            // A word with no period after it: a use without the period, unless a period before
            // joins it to a chain ("e.g": the g).
            plainWords.Add(static_cast<std::size_t>(record.start), end - start);
        }
        if (record.eos && end < text_.size() && text_[end] == '.' && isWordByte(text_[end - 1])) {
            countCandidate(end);
        }
    }

    /// Whether the record's word holds a period: an entry the abbreviation step matched (its
    /// first period follows the scanner's word). Most words fit one eight-byte load.
    bool holdsPeriod(const WordRecord& record) const {
        const char* word = piece_.data() + record.start;
        const auto length = static_cast<std::size_t>(record.wordLength);
        if (length > 8 || piece_.size() - static_cast<std::size_t>(record.start) < 8) {
            return std::memchr(word, '.', length) != nullptr;
        }
        std::uint64_t eight;
        std::memcpy(&eight, word, 8);
        // A zero byte where the period was, in the word's bytes only.
        const std::uint64_t x = eight ^ 0x2E2E2E2E2E2E2E2EULL;
        const std::uint64_t zero = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
        return (zero & (~std::uint64_t{0} >> (64 - 8 * length))) != 0;
    }

    /// The period at wordEndAt ends a sentence: the candidate that holds it counts once.
    void countCandidate(std::size_t wordEndAt) {
        std::size_t lastStart = wordEndAt - 1;
        while (lastStart > 0 && isWordByte(text_[lastStart - 1])) --lastStart;
        const std::size_t start = chainStart(text_, lastStart);
        if (static_cast<std::int64_t>(start) == lastCounted_) return;
        const std::size_t end = candidateEnd(text_, start);
        if (end <= wordEndAt) return;  // too long to be an entry
        lastCounted_ = static_cast<std::int64_t>(start);
        Tally& tally = entries[text_.substr(start, end - start)];
        ++tally.count;
        ++base.periodEnds;
        std::size_t next = end;
        while (next < text_.size() && !isWordByte(text_[next])) ++next;
        if (next < text_.size() && (isLower(text_[next]) || isDigit(text_[next]))) {
            ++tally.nextLowerOrDigit;
            ++base.periodEndsNextLowerOrDigit;
        }
        if (tally.firstAt < 0) {
            tally.firstAt = static_cast<std::int64_t>(start);
            tally.firstEnd = static_cast<std::int64_t>(end);
        }
    }

    /// A word at start whose first piece ends at a period: every entry that could match here
    /// (the text's own chain from start, cut after each period and after each byte of the
    /// pieces that follow: an entry that ends in a word byte, as "e.g", matches the start of a
    /// longer piece, as in "e.gx") gets the difference adding it makes, window by window.
    void tryEntriesAt(const WordRecord& record, std::size_t start, std::size_t period) {
        for (int periods = 1;; ++periods) {
            tryEntry(record, start, period + 1);
            if (periods == kMostPeriods || !chainGoesOn(text_, period)) return;
            const std::size_t pieceEnd = wordEnd(text_, period + 1);
            for (std::size_t end = period + 2; end <= pieceEnd; ++end) {
                if (end - start > kLongestEntry) return;
                tryEntry(record, start, end);
            }
            if (pieceEnd == text_.size() || text_[pieceEnd] != '.') return;
            period = pieceEnd;
        }
    }

    /// The difference entry makes where it matches at start, the start of record. Most often
    /// it is told by record alone: the word itself is listed, or the list's own match sorts
    /// first, and nothing changes; or the entry ends where the record's run begins and the
    /// parse with it reaches the record's end in one step. Otherwise both parses are walked.
    void tryEntry(const WordRecord& record, std::size_t start, std::size_t end) {
        if (end - start > kLongestEntry) return;
        const std::string_view entry = text_.substr(start, end - start);
        Tally& tally = entries[entry];
        const auto at = static_cast<std::int32_t>(record.start + 1);
        if (at < tally.windowEnd) return;  // inside the window its last match opened
        if (tally.wordListed < 0) {
            std::int32_t index = 0;
            const std::size_t firstPiece = entry.find('.');
            tally.wordListed = abbreviations_.Find(entry.substr(0, firstPiece), index) ? 1 : 0;
        }
        if (tally.wordListed == 1) return;
        const std::string_view matched = record.word(piece_);
        if (matched.size() > entry.find('.') && CompareAbbreviations(matched, entry) <= 0) return;
        if (!tally.alone) {
            tally.alone = std::make_shared<AbbreviationList>();
            tally.alone->Append(std::string(entry));
            tally.alone->Sort();
        }
        Parse& p = with_;
        p.P = at;
        GetNextWord(piece_, p.P, p.word, p.delims, p.eos, p.eop);
        IsAbbreviation(*tally.alone, piece_, p.P, p.word, p.delims, p.eos, p.eop);
        if (p.P == static_cast<std::int32_t>(record.end() + 1)) {
            tally.endsRemoved += (record.eos ? 1 : 0) - (p.eos ? 1 : 0);
            tally.windowEnd = p.P;
            return;
        }
        compareParses(entry, *tally.alone, at, tally);
    }

    /// Walks the parse with and without entry from the word at 1-based at, each behind taking
    /// the next step, until both reach the same position: from there on they agree until the
    /// entry matches again. Adds the difference in sentence ends to the tally.
    void compareParses(std::string_view entry, const AbbreviationList& alone, std::int32_t at,
                       Tally& tally) {
        without_.P = at;
        without_.ends = 0;
        with_.P = at;
        with_.ends = 0;
        stepWithout();
        stepWith(entry, alone);
        while (without_.P != with_.P) {
            if (without_.P < with_.P) {
                stepWithout();
            } else {
                stepWith(entry, alone);
            }
        }
        tally.endsRemoved += without_.ends - with_.ends;
        tally.windowEnd = with_.P;
    }

    void stepWithout() {
        Parse& p = without_;
        if (GetNextResolvedWord(abbreviations_, piece_, p.P, p.word, p.delims, p.eos, p.eop) &&
            p.eos) {
            ++p.ends;
        }
    }

    /// One step of the parse with entry added to the list: where entry matches, it wins over
    /// the list's own match unless that sorts before it, as in the sorted list of both.
    void stepWith(std::string_view entry, const AbbreviationList& alone) {
        Parse& p = with_;
        const std::int32_t wordStart = p.P;  // the steps start at a word, or past the end
        if (!GetNextWord(piece_, p.P, p.word, p.delims, p.eos, p.eop)) return;
        if (AbbreviationStepApplies(p.eos, p.delims)) {
            std::int32_t index = 0;
            if (!abbreviations_.Find(p.word, index)) {
                if (piece_.substr(static_cast<std::size_t>(wordStart - 1)).starts_with(entry)) {
                    Parse listed = p;
                    std::int32_t matched = -1;
                    IsAbbreviation(abbreviations_, piece_, listed.P, listed.word, listed.delims,
                                   listed.eos, listed.eop, matched);
                    if (matched >= 0 && CompareAbbreviations(abbreviations_[matched], entry) <= 0) {
                        std::swap(p, listed);
                    } else {
                        IsAbbreviation(alone, piece_, p.P, p.word, p.delims, p.eos, p.eop);
                    }
                } else {
                    IsAbbreviation(abbreviations_, piece_, p.P, p.word, p.delims, p.eos, p.eop);
                }
            }
        }
        if (p.eos) ++p.ends;
    }

    std::string_view text_;
    std::string_view piece_;
    std::int64_t from_;
    const AbbreviationList& abbreviations_;
    std::int64_t lastCounted_ = -1;
    Parse without_;
    Parse with_;
};

/// The entry's letters and digits: the word it would be without its periods.
std::string withoutPeriods(std::string_view entry) {
    std::string word;
    for (const char c : entry) {
        if (c != '.') word.push_back(c);
    }
    return word;
}

bool listHolds(const AbbreviationList& abbreviations, std::string_view entry) {
    std::int32_t index = 0;
    if (!abbreviations.Find(entry, index)) return false;
    while (index > 0 && CompareAbbreviations(abbreviations[index - 1], entry) == 0) --index;
    for (; index < abbreviations.Count(); ++index) {
        if (CompareAbbreviations(abbreviations[index], entry) != 0) return false;
        if (abbreviations[index] == entry) return true;
    }
    return false;
}

}  // namespace

double SuggestionScore(std::string_view entry, std::int64_t count, std::int64_t nextLowerOrDigit,
                       std::int64_t withoutPeriod, const SuggestionBase& base) {
    const double n = static_cast<double>(count);
    const double k = static_cast<double>(nextLowerOrDigit);
    const double w = static_cast<double>(withoutPeriod);
    // The period: after a sentence end it follows a word at the text's rate p; after an
    // abbreviation nearly always (0.99), and the word seldom stands without it.
    const double words = static_cast<double>(std::max<std::int64_t>(base.words, 1));
    const double p = std::clamp(static_cast<double>(base.periodEnds) / words, 1e-6, 0.5);
    const double period = 2 * (n * std::log(0.99 / p) + w * std::log(0.01 / (1 - p)));
    // The next word: in lower case or a digit at the text's rate q after its period ends (made
    // smooth), 9 times in 10 after an abbreviation. After a capitalised entry ("Prof.") a
    // capitalised name is no evidence of an end, so there it can only count for the entry.
    const double q = std::clamp((static_cast<double>(base.periodEndsNextLowerOrDigit) + 1) /
                                    (static_cast<double>(base.periodEnds) + 2),
                                0.01, 0.5);
    double next = 2 * (k * std::log(0.9 / q) + (n - k) * std::log(0.1 / (1 - q)));
    if (!entry.empty() && entry.front() >= 'A' && entry.front() <= 'Z') next = std::max(next, 0.0);
    const double evidence = period + next;
    // Abbreviations are short, may have inner periods, and seldom stand without their period.
    const std::string letters = withoutPeriods(entry);
    const double length = static_cast<double>(std::max<std::size_t>(letters.size(), 1));
    const double innerPeriods =
        static_cast<double>(entry.size() - letters.size()) - (entry.ends_with('.') ? 1 : 0);
    // weight = exp(-length / 2) * (1 + innerPeriods) * length^-w, kept as its logarithm.
    const double logWeight = -length / 2 + std::log1p(innerPeriods) - w * std::log(length);
    // The weight only ever moves a candidate down: it shrinks evidence for, and grows evidence
    // against by its logarithm (a word used a hundred times without the period would otherwise
    // score below -1e50).
    const double score = evidence > 0 ? evidence * std::exp(logWeight)
                                      : evidence * (1 + std::max(0.0, -logWeight));
    // Beyond a million million the difference says nothing more; written out, it stays exact.
    return std::clamp(score, -1e12, 1e12);
}

struct SuggestionTally::Pieces {
    std::mutex mutex;
    std::vector<std::unique_ptr<PieceTally>> done;
};

SuggestionTally::SuggestionTally(const AbbreviationList& abbreviations, SuggestionOptions options)
    : abbreviations_(abbreviations), options_(options), pieces_(std::make_unique<Pieces>()) {}

SuggestionTally::~SuggestionTally() = default;

void SuggestionTally::AddPiece(std::string_view text, const TextStretch& piece) {
    auto tally = std::make_unique<PieceTally>(text, piece, abbreviations_);
    tally->Run();
    const std::lock_guard lock(pieces_->mutex);
    pieces_->done.push_back(std::move(tally));
}

std::vector<AbbreviationSuggestion> SuggestionTally::Finish(std::string_view text) {
    std::vector<std::unique_ptr<PieceTally>>& pieces = pieces_->done;
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a->From() < b->From(); });

    // The pieces in order: the first occurrence is the first piece's.
    std::unordered_map<std::string_view, Tally> entries;
    SuggestionBase base;
    for (const auto& piece : pieces) {
        base.words += piece->base.words;
        base.periodEnds += piece->base.periodEnds;
        base.periodEndsNextLowerOrDigit += piece->base.periodEndsNextLowerOrDigit;
        for (const auto& [entry, tally] : piece->entries) {
            Tally& sum = entries[entry];
            sum.count += tally.count;
            sum.nextLowerOrDigit += tally.nextLowerOrDigit;
            sum.endsRemoved += tally.endsRemoved;
            if (sum.firstAt < 0 && tally.firstAt >= 0) {
                sum.firstAt = tally.firstAt;
                sum.firstEnd = tally.firstEnd;
            }
        }
    }

    std::vector<AbbreviationSuggestion> suggestions;
    for (const auto& [entry, tally] : entries) {
        if (tally.count < std::max<std::int64_t>(options_.minCount, 1) || tally.endsRemoved <= 0 ||
            isDigit(entry.front()) || listHolds(abbreviations_, entry)) {
            continue;
        }
        AbbreviationSuggestion suggestion;
        suggestion.entry = std::string(entry);
        suggestion.count = tally.count;
        suggestion.nextLowerOrDigit = tally.nextLowerOrDigit;
        suggestion.endsRemoved = tally.endsRemoved;
        const std::string letters = withoutPeriods(entry);
        for (const auto& piece : pieces) {
            suggestion.withoutPeriod += piece->plainWords.Count(letters);
        }
        suggestion.score = SuggestionScore(entry, suggestion.count, suggestion.nextLowerOrDigit,
                                           suggestion.withoutPeriod, base);
        suggestion.exampleOffset = tally.firstAt;
        suggestion.example = ContextAround(text, tally.firstEnd);
        suggestions.push_back(std::move(suggestion));
    }
    std::sort(suggestions.begin(), suggestions.end(),
              [](const AbbreviationSuggestion& a, const AbbreviationSuggestion& b) {
                  if (a.score != b.score) return a.score > b.score;
                  if (a.count != b.count) return a.count > b.count;
                  return a.entry < b.entry;
              });
    return suggestions;
}

std::vector<AbbreviationSuggestion> SuggestAbbreviations(std::string_view text,
                                                         const AbbreviationList& abbreviations,
                                                         const SuggestionOptions& options) {
    const std::vector<TextStretch> pieces = CutIntoPieces(
        text, abbreviations,
        options.pieceBytes > 0 ? options.pieceBytes : PieceBytesFor(text.size(), options.threads));
    SuggestionTally tally(abbreviations, options);
    RunInParallel(pieces.size(), options.threads,
                  [&](std::size_t k) { tally.AddPiece(text, pieces[k]); });
    return tally.Finish(text);
}

void AppendSuggestionsTsv(std::string& out, std::span<const AbbreviationSuggestion> suggestions) {
    out += "entry\tscore\tcount\tnext_lower_or_digit\twithout_period\tends_removed\texample\n";
    for (const AbbreviationSuggestion& suggestion : suggestions) {
        out += suggestion.entry;
        out.push_back('\t');
        AppendFixed(out, suggestion.score, 4);
        for (const std::int64_t number : {suggestion.count, suggestion.nextLowerOrDigit,
                                          suggestion.withoutPeriod, suggestion.endsRemoved}) {
            out.push_back('\t');
            AppendDecimal(out, number);
        }
        out.push_back('\t');
        // The example is one line already shown by the display rule: only '\' needs escaping.
        for (const char c : suggestion.example) {
            if (c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        out.push_back('\n');
    }
}

}  // namespace clausemill
