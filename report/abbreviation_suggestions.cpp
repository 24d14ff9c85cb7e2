#include "report/abbreviation_suggestions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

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

/// Gives up once stop is set.
void checkStop(const std::atomic<bool>* stop) {
    if (stop && stop->load(std::memory_order_relaxed)) throw SuggestionsStopped();
}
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

/// A hash of an entry's bytes taken one byte at a time (FNV-1a), so that the entries that
/// start at one place and end further and further on are hashed in one pass over their bytes.
class EntryHash {
public:
    void Add(char c) { state_ = (state_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL; }
    std::uint64_t Value() const {
        const std::uint64_t mixed = state_ * 0x9E3779B97F4A7C15ULL;
        return mixed ^ (mixed >> 29);
    }

private:
    std::uint64_t state_ = 0xCBF29CE484222325ULL;
};

std::uint64_t hashOf(std::string_view bytes) {
    EntryHash hash;
    for (const char c : bytes) hash.Add(c);
    return hash.Value();
}

/// Entries of at most kLongestEntry bytes of the text, each named by where its bytes are in the
/// text, with a value: open addressing with linear probing over slots of one word of key and
/// the value, for the wanted entries and what each piece finds of them. The text must outlive
/// the table, unchanged.
template <typename Value>
class EntryTable {
public:
    struct Slot {
        std::uint64_t key = 0;  // offset << 24 | hash tag << 7 | length; 0: empty
        Value value{};
        std::size_t At() const { return static_cast<std::size_t>(key >> 24); }
        std::size_t Length() const { return static_cast<std::size_t>(key & 0x7F); }
    };

    /// The value of the entry text[at, at + length) (hash is hashOf its bytes), or nullptr.
    const Value* Find(std::string_view text, std::uint64_t hash, std::size_t at,
                      std::size_t length) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t key = keyOf(hash, at, length);
        for (std::size_t slot = hash & mask(); slots_[slot].key != 0; slot = (slot + 1) & mask()) {
            if (same(text, slots_[slot].key, key)) return &slots_[slot].value;
        }
        return nullptr;
    }
    Value* Find(std::string_view text, std::uint64_t hash, std::size_t at, std::size_t length) {
        return const_cast<Value*>(std::as_const(*this).Find(text, hash, at, length));
    }

    /// The same, first added with Value{} when it is not there; inserted tells whether it was.
    Value& Insert(std::string_view text, std::uint64_t hash, std::size_t at, std::size_t length,
                  bool& inserted) {
        if ((used_ + 1) * 4 > slots_.size() * 3) grow(text);
        const std::uint64_t key = keyOf(hash, at, length);
        std::size_t slot = hash & mask();
        for (; slots_[slot].key != 0; slot = (slot + 1) & mask()) {
            if (same(text, slots_[slot].key, key)) {
                inserted = false;
                return slots_[slot].value;
            }
        }
        ++used_;
        slots_[slot].key = key;
        inserted = true;
        return slots_[slot].value;
    }

    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Slot& slot : slots_) {
            if (slot.key != 0) visit(slot);
        }
    }

    /// Gives the memory back.
    void Clear() {
        slots_ = {};
        used_ = 0;
    }

private:
    static std::uint64_t keyOf(std::uint64_t hash, std::size_t at, std::size_t length) {
        const auto offset = static_cast<std::uint64_t>(at);
        if (offset >> 40 != 0) throw std::length_error("a text of a terabyte or more");
        return offset << 24 | (hash >> 47) << 7 | length;
    }

    std::size_t mask() const { return slots_.size() - 1; }

    static bool same(std::string_view text, std::uint64_t slotKey, std::uint64_t key) {
        constexpr std::uint64_t kTagAndLength = (std::uint64_t{1} << 24) - 1;
        if (((slotKey ^ key) & kTagAndLength) != 0) return false;
        const auto length = static_cast<std::size_t>(key & 0x7F);
        return std::memcmp(text.data() + static_cast<std::size_t>(slotKey >> 24),
                           text.data() + static_cast<std::size_t>(key >> 24), length) == 0;
    }

    void grow(std::string_view text) {
        std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.key == 0) continue;
            std::size_t at = hashOf(text.substr(slot.At(), slot.Length())) & mask();
            while (slots_[at].key != 0) at = (at + 1) & mask();
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

/// A candidate's occurrence in a piece where its period ends a sentence, as one number that
/// sorts the occurrences of one entry together, the first of them first: the top 25 bits of
/// the entry's hash and its length (7 bits), then its offset in the piece (31 bits), then
/// whether the next word is in lower case or a digit. A text may hold a distinct candidate
/// every few bytes ("ab. cd. ef."): eight bytes is all one costs until its piece is summed.
using Occurrence = std::uint64_t;

std::uint32_t hashAndLength(std::uint64_t hash, std::size_t length) {
    return static_cast<std::uint32_t>(hash >> 39) << 7 | static_cast<std::uint32_t>(length);
}

/// A piece's candidate: its occurrences summed. A piece's candidates are kept in the order of
/// hashAndLength, so the pieces' lists merge as sorted runs.
struct PieceCandidate {
    std::uint32_t hashAndLength = 0;
    std::uint32_t at = 0;  // the first occurrence, in the piece
    std::uint32_t count = 0;
    std::uint32_t nextLowerOrDigit = 0;
};

/// A candidate of the whole text that occurs often enough to be proposed: the ones whose
/// sentence ends removed are worked out.
struct Wanted {
    std::int64_t at = 0;  // its first occurrence where its period ends a sentence
    std::int64_t length = 0;
    std::uint64_t hash = 0;  // hashOf its bytes
    std::int64_t count = 0;
    std::int64_t nextLowerOrDigit = 0;
    bool firstPieceListed = false;  // its word before the first period is listed as it stands
    std::int64_t endsRemoved = 0;
};

struct WantedEntries {
    std::vector<Wanted> entries;
    EntryTable<std::uint32_t> index;  // into entries, by the entry's bytes
    EntryTable<bool> firstPieces;     // their words before and with the first period
};

/// One wanted entry's sentence ends removed within one piece.
struct Removed {
    std::uint32_t wanted = 0;
    std::int32_t windowEnd = 0;  // 1-based in the piece: where its last window ended
    std::int64_t ends = 0;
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

/// How one piece of the text adds up, in two passes. The first, as the piece is read, scans it:
/// its candidates with their occurrences, its words without a period, and the places where an
/// entry made of the text's own chain could match (a word a period follows). The second, once
/// the candidates of the whole text are known, goes back to those places only, for the entries
/// among them that occur often enough to be proposed: an entry tried at every place would cost
/// a slot for every cut of every chain ("a.b.c.d." is sixteen), wanted or not.
class PieceTally {
public:
    PieceTally(std::string_view text, TextStretch stretch, const AbbreviationList& abbreviations,
               const std::atomic<bool>* stop)
        : plainWords(stretch.of(text)), stretch_(stretch), text_(text), piece_(stretch.of(text)),
          from_(stretch.from), abbreviations_(abbreviations), stop_(stop) {}

    void Scan() {
        if (piece_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::length_error("a stretch of the text that cannot be cut is longer than a "
                                    "parse can take");
        }
        RecordScanner scanner(piece_, abbreviations_);
        std::vector<WordRecord> records(4096);
        while (const std::size_t got = scanner.Next(records)) {
            for (std::size_t k = 0; k < got; ++k) add(records[k]);
            checkStop(stop_);
        }
        sumOccurrences();
    }

    /// The second pass, over text, the whole text: the sentence ends each wanted entry removes
    /// in this piece, as the walks with and without it tell them.
    void CountEndsRemoved(std::string_view text, const WantedEntries& wanted) {
        text_ = text;
        piece_ = stretch_.of(text);
        wanted_ = &wanted;
        if (wanted.entries.empty()) return;
        Parse& record = record_;
        std::uint32_t place = 0;
        for (std::size_t at = 0, tried = 0; at < places_.size(); ++tried) {
            if (tried % 4096 == 0) checkStop(stop_);
            std::uint32_t step = 0;
            for (int shift = 0;; shift += 7) {
                step |= static_cast<std::uint32_t>(places_[at] & 0x7F) << shift;
                if ((places_[at++] & 0x80) == 0) break;
            }
            place += step;
            // Most places begin no wanted entry: their word and period tell.
            const std::size_t start = static_cast<std::size_t>(from_) + place;
            const std::size_t period = wordEnd(text_, start);
            if (period == text_.size() || text_[period] != '.' ||
                period + 1 - start > kLongestEntry ||
                !wanted.firstPieces.Find(text_, hashOf(text_.substr(start, period + 1 - start)),
                                         start, period + 1 - start)) {
                continue;
            }
            // The record there again: a parse step from a word's start is the scan's.
            record.P = static_cast<std::int32_t>(place) + 1;
            GetNextResolvedWord(abbreviations_, piece_, record.P, record.word, record.delims,
                                record.eos, record.eop);
            tryEntriesAt(start, period);
        }
    }

    WordCounts plainWords;
    std::vector<Occurrence> singles;         // every occurrence while the piece is scanned
    std::vector<PieceCandidate> candidates;  // of the entries that occur more than once
    EntryTable<Removed> removed;
    SuggestionBase base;

    std::int64_t From() const { return from_; }

    /// Gives back what only the second pass needs.
    void DropPlaces() { places_ = {}; }

private:
    void add(const WordRecord& record) {
        ++base.words;
        const auto start = static_cast<std::size_t>(from_ + record.start);
        const auto end = static_cast<std::size_t>(from_ + record.wordEnd());
        if (holdsPeriod(record) || (end < text_.size() && text_[end] == '.')) {
            // A listed abbreviation (its first period follows the scanner's word), or a word a
            // period follows: an entry could match here.
            addPlace(static_cast<std::uint32_t>(record.start));
        } else if (start < 2 || text_[start - 1] != '.' || !isWordByte(text_[start - 2])) {
            // A word with no period after it: a use without the period, unless a period before
            // joins it to a chain ("e.g": the g).
            plainWords.Add(static_cast<std::size_t>(record.start), end - start);
        }
        if (record.eos && end < text_.size() && text_[end] == '.' && isWordByte(text_[end - 1])) {
            countCandidate(end);
        }
    }

    /// Keeps a place as its distance from the one before, seven bits a byte: mostly one byte,
    /// where a place can come every other byte ("a.b.c.").
    void addPlace(std::uint32_t place) {
        std::uint32_t step = place - lastPlace_;
        lastPlace_ = place;
        for (; step >= 0x80; step >>= 7) places_.push_back(static_cast<std::uint8_t>(step | 0x80));
        places_.push_back(static_cast<std::uint8_t>(step));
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
        ++base.periodEnds;
        std::size_t next = end;
        while (next < text_.size() && !isWordByte(text_[next])) ++next;
        const bool nextLowerOrDigit =
            next < text_.size() && (isLower(text_[next]) || isDigit(text_[next]));
        base.periodEndsNextLowerOrDigit += nextLowerOrDigit ? 1 : 0;
        // Longer than an entry is tried, or a number: never proposed, so never kept.
        if (end - start > kLongestEntry || isDigit(text_[start])) return;
        const std::uint32_t key = hashAndLength(hashOf(text_.substr(start, end - start)), end - start);
        singles.push_back(Occurrence{key} << 32 |
                               Occurrence{start - static_cast<std::size_t>(from_)} << 1 |
                               (nextLowerOrDigit ? 1 : 0));
    }

    /// The piece's occurrences summed: an entry that occurs once stays as its occurrence, in
    /// singles (most of them, where the words a period follows seldom repeat), the others go
    /// to candidates; both in the order of their keys. The occurrences of entries whose key is
    /// the same but not their bytes are told apart by the bytes, so no choice of text makes
    /// this take longer than a sort.
    void sumOccurrences() {
        std::vector<Occurrence>& occurrences = singles;
        std::sort(occurrences.begin(), occurrences.end());
        auto bytesOf = [this](Occurrence occurrence) {
            return piece_.substr(static_cast<std::size_t>(occurrence >> 1 & 0x7FFFFFFF),
                                 static_cast<std::size_t>(occurrence >> 32 & 0x7F));
        };
        auto kept = occurrences.begin();
        for (auto group = occurrences.begin(); group != occurrences.end();) {
            const Occurrence key = *group >> 32;
            const auto groupEnd = std::find_if(group, occurrences.end(),
                                               [key](Occurrence o) { return o >> 32 != key; });
            const std::string_view first = bytesOf(*group);
            if (std::any_of(group + 1, groupEnd, [&](Occurrence o) { return bytesOf(o) != first; })) {
                // Stable: each entry's occurrences stay in the order of their offsets.
                std::stable_sort(group, groupEnd, [&](Occurrence a, Occurrence b) {
                    return bytesOf(a) < bytesOf(b);
                });
            }
            for (auto entry = group; entry != groupEnd;) {
                const auto entryEnd = std::find_if(entry + 1, groupEnd, [&, bytes = bytesOf(*entry)](
                                                                            Occurrence o) {
                    return bytesOf(o) != bytes;
                });
                if (entryEnd - entry == 1) {
                    *kept++ = *entry;
                } else {
                    PieceCandidate candidate{static_cast<std::uint32_t>(key),
                                             static_cast<std::uint32_t>(*entry >> 1 & 0x7FFFFFFF),
                                             static_cast<std::uint32_t>(entryEnd - entry), 0};
                    for (auto o = entry; o != entryEnd; ++o) {
                        candidate.nextLowerOrDigit += static_cast<std::uint32_t>(*o & 1);
                    }
                    candidates.push_back(candidate);
                }
                entry = entryEnd;
            }
            group = groupEnd;
        }
        occurrences.erase(kept, occurrences.end());
        if (occurrences.capacity() > 2 * occurrences.size() + 1024) occurrences.shrink_to_fit();
    }

    /// A word at start whose first piece ends at a period: every wanted entry that could match
    /// here (the text's own chain from start, cut after each period and after each byte of the
    /// pieces that follow: an entry that ends in a word byte, as "e.g", matches the start of a
    /// longer piece, as in "e.gx") gets the difference adding it makes, window by window.
    void tryEntriesAt(std::size_t start, std::size_t period) {
        EntryHash hash;
        std::size_t hashed = start;
        auto tryCut = [&](std::size_t end) {
            for (; hashed < end; ++hashed) hash.Add(text_[hashed]);
            const std::uint64_t value = hash.Value();
            if (const std::uint32_t* wanted = wanted_->index.Find(text_, value, start, end - start)) {
                tryEntry(start, end, *wanted, value);
            }
        };
        for (int periods = 1;; ++periods) {
            if (period + 1 - start > kLongestEntry) return;
            tryCut(period + 1);
            if (periods == kMostPeriods || !chainGoesOn(text_, period)) return;
            const std::size_t pieceEnd = wordEnd(text_, period + 1);
            for (std::size_t end = period + 2; end <= pieceEnd; ++end) {
                if (end - start > kLongestEntry) return;
                tryCut(end);
            }
            if (pieceEnd == text_.size() || text_[pieceEnd] != '.') return;
            period = pieceEnd;
        }
    }

    /// The difference the wanted entry text[start, end) makes where it matches at start, the
    /// start of record_. Most often it is told by the record alone: the word itself is listed,
    /// or the list's own match sorts first, and nothing changes; or the entry ends where the
    /// record's run begins and the parse with it reaches the record's end in one step.
    /// Otherwise both parses are walked.
    void tryEntry(std::size_t start, std::size_t end, std::uint32_t index, std::uint64_t hash) {
        const Wanted& wanted = wanted_->entries[index];
        const std::string_view entry = text_.substr(start, end - start);
        const auto at = static_cast<std::int32_t>(start - static_cast<std::size_t>(from_) + 1);
        Removed* known = removed.Find(text_, hash, start, entry.size());
        if (known && at < known->windowEnd) return;  // inside the window its last match opened
        if (wanted.firstPieceListed) return;
        const std::string_view matched = record_.word;
        if (matched.size() > entry.find('.') && CompareAbbreviations(matched, entry) <= 0) return;
        if (!known) {
            bool inserted = false;
            known = &removed.Insert(text_, hash, start, entry.size(), inserted);
            known->wanted = index;
        }
        const AbbreviationList& alone = listOfOne(index, entry);
        Parse& p = with_;
        p.P = at;
        GetNextWord(piece_, p.P, p.word, p.delims, p.eos, p.eop);
        IsAbbreviation(alone, piece_, p.P, p.word, p.delims, p.eos, p.eop);
        if (p.P == record_.P) {
            known->ends += (record_.eos ? 1 : 0) - (p.eos ? 1 : 0);
            known->windowEnd = p.P;
            return;
        }
        compareParses(entry, alone, at, *known);
    }

    /// The entry as a list of its own, for the resolver: one list kept for the piece and
    /// refilled when another entry is tried.
    const AbbreviationList& listOfOne(std::uint32_t index, std::string_view entry) {
        if (aloneHolds_ != index) {
            alone_.Clear();
            alone_.Append(std::string(entry));
            aloneHolds_ = index;
        }
        return alone_;
    }

    /// Walks the parse with and without entry from the word at 1-based at, each behind taking
    /// the next step, until both reach the same position: from there on they agree until the
    /// entry matches again. Adds the difference in sentence ends.
    void compareParses(std::string_view entry, const AbbreviationList& alone, std::int32_t at,
                       Removed& removedHere) {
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
        removedHere.ends += without_.ends - with_.ends;
        removedHere.windowEnd = with_.P;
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

    TextStretch stretch_;
    std::string_view text_;
    std::string_view piece_;
    std::int64_t from_;
    const AbbreviationList& abbreviations_;
    const std::atomic<bool>* stop_;
    std::int64_t lastCounted_ = -1;
    std::vector<std::uint8_t> places_;  // where records a period follows start, in the piece
    std::uint32_t lastPlace_ = 0;
    const WantedEntries* wanted_ = nullptr;
    Parse record_;  // the record at the place being tried; P is 1-based after its run
    AbbreviationList alone_;
    std::uint32_t aloneHolds_ = std::numeric_limits<std::uint32_t>::max();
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

/// The candidates of the whole text that could be proposed: those that occur at least
/// minCount times and are not listed as they stand. The pieces' candidates are summed entry by
/// entry, a range of keys at a time and the ranges side by side: each piece's candidates are in
/// the order of their keys, so a range of them is found by a binary search.
std::vector<Wanted> wantedCandidates(std::string_view text,
                                     const std::vector<std::unique_ptr<PieceTally>>& pieces,
                                     const AbbreviationList& abbreviations, std::int64_t minCount,
                                     unsigned threads, const std::atomic<bool>* stop) {
    struct Sum {
        std::uint32_t key;
        std::int64_t at;
        std::int64_t count;
        std::int64_t nextLowerOrDigit;
    };
    auto bytesOf = [text](const Sum& sum) {
        return text.substr(static_cast<std::size_t>(sum.at), sum.key & 0x7F);
    };
    std::size_t candidates = 0;
    for (const auto& piece : pieces) candidates += piece->candidates.size() + piece->singles.size();
    // Small ranges, so that every thread takes a share even where the text repeats itself and
    // its pieces hold the same few thousand candidates.
    const std::size_t ranges = std::clamp<std::size_t>(candidates / 2048, 1, 4096);
    std::vector<std::vector<Wanted>> found(ranges);
    RunInParallel(ranges, threads, [&](std::size_t range) {
        checkStop(stop);
        const std::uint64_t low = (std::uint64_t{1} << 32) * range / ranges;
        const std::uint64_t high = (std::uint64_t{1} << 32) * (range + 1) / ranges;
        auto before = [](const PieceCandidate& candidate, std::uint64_t key) {
            return candidate.hashAndLength < key;
        };
        std::vector<Sum> sums;
        for (const auto& piece : pieces) {
            const std::vector<PieceCandidate>& list = piece->candidates;
            auto first = std::lower_bound(list.begin(), list.end(), low, before);
            const auto last = std::lower_bound(first, list.end(), high, before);
            for (; first != last; ++first) {
                sums.push_back({first->hashAndLength, piece->From() + first->at, first->count,
                                first->nextLowerOrDigit});
            }
            const std::vector<Occurrence>& singles = piece->singles;
            auto single = std::lower_bound(singles.begin(), singles.end(), low << 32);
            const auto lastSingle = range + 1 == ranges
                                        ? singles.end()
                                        : std::lower_bound(single, singles.end(), high << 32);
            for (; single != lastSingle; ++single) {
                sums.push_back({static_cast<std::uint32_t>(*single >> 32),
                                piece->From() + static_cast<std::int64_t>(*single >> 1 & 0x7FFFFFFF),
                                1, static_cast<std::int64_t>(*single & 1)});
            }
        }
        // Entries of one key are nearly always one entry; the bytes tell others apart. The
        // earliest occurrence is the first.
        std::sort(sums.begin(), sums.end(), [&](const Sum& a, const Sum& b) {
            if (a.key != b.key) return a.key < b.key;
            const int order = bytesOf(a).compare(bytesOf(b));
            return order != 0 ? order < 0 : a.at < b.at;
        });
        for (auto entry = sums.begin(); entry != sums.end();) {
            const auto first = entry;
            const std::string_view bytes = bytesOf(*first);
            std::int64_t count = 0;
            std::int64_t nextLowerOrDigit = 0;
            do {
                count += entry->count;
                nextLowerOrDigit += entry->nextLowerOrDigit;
            } while (++entry != sums.end() && entry->key == first->key && bytesOf(*entry) == bytes);
            if (count < minCount || listHolds(abbreviations, bytes)) continue;
            std::int32_t index = 0;
            const bool firstPieceListed = abbreviations.Find(bytes.substr(0, bytes.find('.')), index);
            found[range].push_back({first->at, static_cast<std::int64_t>(bytes.size()), hashOf(bytes),
                                    count, nextLowerOrDigit, firstPieceListed, 0});
        }
    });
    std::vector<Wanted> wanted;
    for (std::vector<Wanted>& some : found) {
        wanted.insert(wanted.end(), some.begin(), some.end());
        some = {};
    }
    return wanted;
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
    checkStop(options_.stop);
    auto tally = std::make_unique<PieceTally>(text, piece, abbreviations_, options_.stop);
    tally->Scan();
    const std::lock_guard lock(pieces_->mutex);
    pieces_->done.push_back(std::move(tally));
}

std::vector<AbbreviationSuggestion> SuggestionTally::Finish(std::string_view text) {
    std::vector<std::unique_ptr<PieceTally>>& pieces = pieces_->done;
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a->From() < b->From(); });

    SuggestionBase base;
    for (const auto& piece : pieces) {
        base.words += piece->base.words;
        base.periodEnds += piece->base.periodEnds;
        base.periodEndsNextLowerOrDigit += piece->base.periodEndsNextLowerOrDigit;
    }

    WantedEntries wanted;
    wanted.entries = wantedCandidates(text, pieces, abbreviations_,
                                      std::max<std::int64_t>(options_.minCount, 1), options_.threads,
                                      options_.stop);
    for (std::size_t k = 0; k < wanted.entries.size(); ++k) {
        const Wanted& entry = wanted.entries[k];
        bool inserted = false;
        wanted.index.Insert(text, entry.hash, static_cast<std::size_t>(entry.at),
                            static_cast<std::size_t>(entry.length), inserted) =
            static_cast<std::uint32_t>(k);
        const std::string_view first =
            text.substr(static_cast<std::size_t>(entry.at), static_cast<std::size_t>(entry.length));
        const std::size_t firstLength = first.find('.') + 1;
        wanted.firstPieces.Insert(text, hashOf(first.substr(0, firstLength)),
                                  static_cast<std::size_t>(entry.at), firstLength, inserted);
    }
    for (const auto& piece : pieces) {
        piece->candidates = {};
        piece->singles = {};
    }

    // Then the sentence ends each wanted entry removes, piece by piece.
    RunInParallel(pieces.size(), options_.threads, [&](std::size_t k) {
        pieces[k]->CountEndsRemoved(text, wanted);
        pieces[k]->DropPlaces();
    });
    for (const auto& piece : pieces) {
        piece->removed.ForEach([&](const auto& slot) {
            wanted.entries[slot.value.wanted].endsRemoved += slot.value.ends;
        });
        piece->removed.Clear();
    }

    std::vector<const Wanted*> proposed;
    for (const Wanted& candidate : wanted.entries) {
        if (candidate.endsRemoved > 0) proposed.push_back(&candidate);
    }
    // Each one's uses without the period are looked up in every piece, and its example cut
    // from the text: side by side, a stretch of them each, one piece's table at a time. The
    // stretches are short: a text seldom has more than a few thousand to propose.
    std::vector<AbbreviationSuggestion> suggestions(proposed.size());
    constexpr std::size_t kStretch = 64;
    RunInParallel((proposed.size() + kStretch - 1) / kStretch, options_.threads, [&](std::size_t k) {
        checkStop(options_.stop);
        const std::size_t first = k * kStretch;
        const std::size_t last = std::min(proposed.size(), first + kStretch);
        std::vector<std::string> letters;
        for (std::size_t at = first; at < last; ++at) {
            const Wanted& candidate = *proposed[at];
            const std::string_view entry = text.substr(static_cast<std::size_t>(candidate.at),
                                                       static_cast<std::size_t>(candidate.length));
            AbbreviationSuggestion& suggestion = suggestions[at];
            suggestion.entry = std::string(entry);
            suggestion.count = candidate.count;
            suggestion.nextLowerOrDigit = candidate.nextLowerOrDigit;
            suggestion.endsRemoved = candidate.endsRemoved;
            suggestion.exampleOffset = candidate.at;
            suggestion.example = ContextAround(text, candidate.at + candidate.length);
            letters.push_back(withoutPeriods(entry));
        }
        for (const auto& piece : pieces) {
            for (std::size_t at = first; at < last; ++at) {
                suggestions[at].withoutPeriod += piece->plainWords.Count(letters[at - first]);
            }
        }
        for (std::size_t at = first; at < last; ++at) {
            AbbreviationSuggestion& suggestion = suggestions[at];
            suggestion.score = SuggestionScore(suggestion.entry, suggestion.count,
                                               suggestion.nextLowerOrDigit,
                                               suggestion.withoutPeriod, base);
        }
    });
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
