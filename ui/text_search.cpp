/*
 * Finds a needle in UTF-8 text and counts its matches piecewise. With case respected, the search
 * compares raw bytes. With case ignored, the constructor prepares the needle's folded characters
 * and a set of possible first bytes; the scan then jumps between those bytes and verifies the
 * characters there. Backward search reuses the forward one over chunks taken from the end. The
 * tally reaches the text through a callback and records a running count per block, which later
 * lets it place a match by recounting one block.
 */
#include "ui/text_search.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "report/display_rule.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clausemill {

namespace {

char32_t folded(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Every character whose folding differs from itself, by what it folds to; built once, on the
// first search with case ignored.
const std::unordered_multimap<char32_t, char32_t>& foldedFrom() {
    static const std::unordered_multimap<char32_t, char32_t> table = [] {
        std::unordered_multimap<char32_t, char32_t> built;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const char32_t f = folded(c);
            // One key can hold several characters: 'k' gets both 'K' and the Kelvin sign U+212A. A
            // character that folds to itself is absent, so callers must add it themselves.
            if (f != c) built.emplace(f, c);
        }
        return built;
    }();
    return table;
}

unsigned char leadByte(char32_t c) {
    std::string utf8;
    AppendUtf8(utf8, c);
    return static_cast<unsigned char>(utf8.front());
}

// A piece of the text looked at backwards at a time: large enough that its forward scan
// is fast, small enough that a match just before the start is found without a long scan.
constexpr std::size_t kBackwardChunk = 64 * 1024;

}  // namespace

TextSearch::TextSearch(const QString& needle, bool matchCase)
    : needle_(needle), matchCase_(matchCase) {
    const QByteArray utf8 = needle.toUtf8();
    utf8_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // An empty needle must stop here, since folded_.front() below needs at least one character.
    if (matchCase_ || needle_.isEmpty()) return;
    for (std::size_t at = 0; at < utf8_.size();) {
        const Utf8Char c = DecodeUtf8(utf8_, at);
        folded_.push_back(folded(c.codePoint));
        at += c.length;
    }
    // isLead_ keeps duplicates out of leads_, whose size decides whether the vector scan can be
    // used. A needle starting with "k" gives three bytes: 0x6B, 0x4B and 0xE2, the last from the
    // Kelvin sign.
    auto addLead = [this](char32_t c) {
        const unsigned char lead = leadByte(c);
        if (!isLead_[lead]) leads_.push_back(lead);
        isLead_[lead] = true;
    };
    addLead(folded_.front());
    const auto [first, last] = foldedFrom().equal_range(folded_.front());
    for (auto it = first; it != last; ++it) addLead(it->second);
}

// The length of the text's match at `at`, with case ignored; nullopt when none starts there.
std::optional<std::size_t> TextSearch::matchLengthAt(std::string_view text, std::size_t at) const {
    // The length is measured in the text, not the needle: "k" matches a Kelvin sign with length 3.
    // Malformed UTF-8 in the text ends the attempt without a match.
    std::size_t p = at;
    for (const char32_t wanted : folded_) {
        if (p >= text.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(text[p]);
        if (byte < 0x80) {
            if (folded(byte) != wanted) return std::nullopt;
            ++p;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, p);
        if (!c.valid || folded(c.codePoint) != wanted) return std::nullopt;
        p += c.length;
    }
    return p - at;
}

// The first position in [from, end) whose byte may begin a match with case ignored; end when
// there is none.
std::size_t TextSearch::nextCandidate(std::string_view text, std::size_t from,
                                      std::size_t end) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t p = from;
#if defined(__SSE2__)
    // Spare slots repeat the last lead byte, so two leads fill the slots as a, b, b, b. leads_ is
    // not empty here, because findForward turns away an empty needle first; otherwise size() - 1
    // would wrap.
    if (leads_.size() <= 4) {
        __m128i wanted[4];
        for (std::size_t k = 0; k < 4; ++k) {
            wanted[k] = _mm_set1_epi8(static_cast<char>(leads_[std::min(k, leads_.size() - 1)]));
        }
        for (; p + 16 <= end; p += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, wanted[0]), _mm_cmpeq_epi8(block, wanted[1])),
                _mm_or_si128(_mm_cmpeq_epi8(block, wanted[2]), _mm_cmpeq_epi8(block, wanted[3])));
            // Bit k of the mask stands for byte p + k, so the lowest set bit is the earliest
            // candidate.
            if (const int mask = _mm_movemask_epi8(hits)) {
                return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            }
        }
    }
#endif
    // Takes the last bytes, fewer than 16, or the whole range when there are more than four leads.
    for (; p < end; ++p) {
        if (isLead_[bytes[p]]) return p;
    }
    return end;
}

std::optional<TextSearch::Match> TextSearch::findForward(std::string_view text, std::size_t from,
                                                         std::size_t until) const {
    if (needle_.isEmpty() || from >= text.size()) return std::nullopt;
    const std::size_t end = std::min(until, text.size());
    if (from >= end) return std::nullopt;
    if (matchCase_) {
        // Only the bytes a match starting before end can reach.
        const std::size_t reach = std::min(text.size(), end + utf8_.size() - 1);
        // With end 100 and a needle of 5 bytes, reach is at most 104, so the last possible start
        // is 99.
        const void* found = ::memmem(text.data() + from, reach - from, utf8_.data(), utf8_.size());
        if (!found) return std::nullopt;
        return Match{static_cast<std::size_t>(static_cast<const char*>(found) - text.data()),
                     utf8_.size()};
    }
    for (std::size_t p = nextCandidate(text, from, end); p < end;
         p = nextCandidate(text, p + 1, end)) {
        if (const auto length = matchLengthAt(text, p)) return Match{p, *length};
    }
    return std::nullopt;
}

std::optional<TextSearch::Match> TextSearch::findBackward(std::string_view text,
                                                          std::size_t before,
                                                          std::size_t notBefore) const {
    std::size_t high = std::min(before, text.size());
    while (high > notBefore) {
        // Comparing the distance first keeps high - kBackwardChunk from wrapping below zero. From
        // 100000 down to 0, the chunks are [34464, 100000) and [0, 34464). The bounds limit where
        // a match starts, not where it ends, so one lying across a chunk boundary is still found.
        const std::size_t low = high - notBefore > kBackwardChunk ? high - kBackwardChunk : notBefore;
        std::optional<Match> last;
        // Stepping by one byte rather than by the match's length lets overlapping matches count:
        // in "aaa" the last "aa" starts at 1.
        for (auto m = findForward(text, low, high); m; m = findForward(text, m->start + 1, high)) {
            last = m;
        }
        if (last) return last;
        high = low;
    }
    return std::nullopt;
}

// Without a callback the length becomes 0, so the tally is complete at once and find_ is never
// called. The test of find_ relies on its being declared, and so initialized, before length_.
MatchTally::MatchTally(FindFirst find, std::size_t length)
    : find_(std::move(find)), length_(find_ ? length : 0) {}

// Works in whole blocks: from 0, a budget of 100000 counts two blocks, up to 131072 if the text is
// that long.
bool MatchTally::advance(std::size_t budget) {
    const std::size_t until = counted_ + std::max(budget, BlockLength);
    while (!complete() && counted_ < until) {
        const std::size_t end = std::min(counted_ + BlockLength, length_);
        // A match at 65530 of length 10 makes the second block begin its search at 65540, not
        // 65536.
        const std::size_t from = std::max(nextFree_, counted_);
        blocks_.push_back({total_, from});
        // A match may end past the block; the next one may start only after it.
        for (auto match = find_(from, end); match;
             match = find_(nextFree_, end)) {
            ++total_;
            // Moving on by at least 1 keeps an empty match from being found again forever.
            nextFree_ = match->start + std::max<std::size_t>(match->length, 1);
        }
        counted_ = end;
    }
    return complete();
}

// Repeats the steps advance() took from the block's recorded start, so both agree on which
// overlapping matches are skipped. With 7 matches before the block and 3 in it before start, the
// result is 11.
std::size_t MatchTally::ordinalOf(std::size_t start) const {
    const std::size_t block = start / BlockLength;
    if (block >= blocks_.size()) return total_ + 1;
    std::size_t before = blocks_[block].before;
    const std::size_t end = std::min(start, length_);
    for (auto match = find_(blocks_[block].from, end); match;
         match = find_(match->start + std::max<std::size_t>(match->length, 1), end)) {
        ++before;
    }
    return before + 1;
}

}  // namespace clausemill
