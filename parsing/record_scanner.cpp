#include "parsing/record_scanner.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/byte_masks.h"
#include "parsing/char_classes.h"


namespace clausemill {

// ---- the words that can start an entry

AbbreviationStarts::AbbreviationStarts(const AbbreviationList& abbreviations) {
    // Sixteen bits an entry (at least 64 Ki): about one word in sixteen passes by chance.
    const std::size_t wanted = std::max<std::size_t>(
        std::size_t{1} << 16, 16 * static_cast<std::size_t>(abbreviations.Count()));
    bits_.assign(std::bit_ceil(wanted) / 64, 0);
    for (std::int32_t k = 0; k < abbreviations.Count(); ++k) {
        const std::string_view entry = abbreviations[k];
        const auto nonWord = std::find_if_not(entry.begin(), entry.end(), isWordByte);
        if (nonWord == entry.end()) continue;  // all word bytes: never longer than the word
        const std::size_t bit = bitOf(entry.substr(0, static_cast<std::size_t>(nonWord - entry.begin())), *nonWord);
        bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

std::size_t AbbreviationStarts::bitOf(std::string_view word, char next) const {
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: the words are short
    for (const char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    hash = (hash ^ static_cast<unsigned char>(next)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(hash ^ (hash >> 32)) & (bits_.size() * 64 - 1);
}

bool AbbreviationStarts::MayStart(std::string_view word, char next) const {
    const std::size_t bit = bitOf(word, next);
    return (bits_[bit / 64] >> (bit % 64)) & 1;
}

// ---- bit masks of a block of the text

namespace {

constexpr std::size_t kDefaultBlockBytes = 64 * 1024;

/// The first set bit at or after from. The mask has a set bit at or after every position asked
/// about (the block's end is always marked), so the search needs no limit.
inline std::size_t nextSet(const std::uint64_t* mask, std::size_t from) {
    std::size_t word = from / 64;
    std::uint64_t bits = mask[word] >> (from % 64);
    if (bits != 0) return from + static_cast<std::size_t>(std::countr_zero(bits));
    while ((bits = mask[++word]) == 0) {
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

/// Whether a bit in [from, to) is set; most ranges asked about are a few bits long.
inline bool anyInRange(const std::uint64_t* mask, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    std::size_t word = from / 64;
    const std::size_t last = (to - 1) / 64;
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    std::uint64_t bits = mask[word] & (~std::uint64_t{0} << (from % 64));
    if (word == last) return (bits & tail) != 0;
    if (bits != 0) return true;
    while (++word < last) {
        if (mask[word] != 0) return true;
    }
    return (mask[last] & tail) != 0;
}

}  // namespace

/// The classes of the bytes of one block, bit i for byte base + i: where a word starts or ends
/// (with the block's end marked too), sentence enders, where a run holding a sentence ender
/// ends, and where a ParagraphBreak starts (its four bytes inside the block). A block starts at
/// a word's start or inside a run, so the byte before it counts as a delimiter.
struct RecordScanner::Masks {
    std::int64_t base = -1;
    std::size_t length = 0;
    bool reachesEnd = false;  // the block ends where the text ends
    std::size_t capacity = kDefaultBlockBytes;
    std::vector<std::uint64_t> edge;
    std::vector<std::uint64_t> ender;
    std::vector<std::uint64_t> enderRunEnd;  // bit e: the run that ends at e holds an ender
    std::vector<std::uint64_t> paragraphBreak;
    std::vector<std::uint64_t> word;  // scratch, with cr and lf
    std::vector<std::uint64_t> cr;
    std::vector<std::uint64_t> lf;
    void classify(std::string_view text, std::int64_t from);
};

void RecordScanner::Masks::classify(std::string_view text, std::int64_t from) {
    base = from;
    const std::size_t rest = text.size() - static_cast<std::size_t>(from);
    length = std::min(capacity, rest);
    reachesEnd = length == rest;
    const std::size_t words = length / 64 + 3;  // room for the end marks and a word after them
    for (auto* mask : {&edge, &ender, &enderRunEnd, &paragraphBreak, &word, &cr, &lf}) {
        mask->assign(words, 0);
    }
    const char* const bytes = text.data() + from;

    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= length; i += 64) {
        const std::size_t w = i / 64;
        for (unsigned k = 0; k < 4; ++k) {
            const byte_masks::Masks16 c = byte_masks::Classify16(bytes + i + 16 * k);
            word[w] |= std::uint64_t{c.word} << (16 * k);
            ender[w] |= std::uint64_t{c.ender} << (16 * k);
            cr[w] |= std::uint64_t{c.cr} << (16 * k);
            lf[w] |= std::uint64_t{c.lf} << (16 * k);
        }
    }
#endif
    for (; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (WordChars[b]) word[i / 64] |= bit;
        if (SentenceEnders[b]) ender[i / 64] |= bit;
        if (b == '\r') cr[i / 64] |= bit;
        if (b == '\n') lf[i / 64] |= bit;
    }
    // An edge where a byte's class differs from the one before it; a ParagraphBreak starts at q
    // when CR, LF, CR, LF stand at q .. q + 3 (masks shifted down, taking the next word's bits).
    // Adding the enders to the mask of the runs carries a bit out of every run that holds one,
    // onto the byte after it (enders are never word bytes, so they lie inside runs).
    std::uint64_t carry = 0;
    std::uint64_t runCarry = 0;
    for (std::size_t w = 0; w + 1 < words; ++w) {
        edge[w] = word[w] ^ ((word[w] << 1) | carry);
        carry = word[w] >> 63;
        auto down = [w](const std::vector<std::uint64_t>& m, unsigned by) {
            return (m[w] >> by) | (m[w + 1] << (64 - by));
        };
        paragraphBreak[w] = cr[w] & down(lf, 1) & down(cr, 2) & down(lf, 3);
        const std::size_t bitsHere = std::min<std::size_t>(64, length - std::min(length, w * 64));
        const std::uint64_t run =
            ~word[w] & (bitsHere == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bitsHere) - 1);
        const std::uint64_t sum = run + ender[w];
        const std::uint64_t total = sum + runCarry;
        runCarry = static_cast<std::uint64_t>(sum < run) | static_cast<std::uint64_t>(total < sum);
        enderRunEnd[w] = total & ~run;
    }
    // The block's end is marked twice, at length and length + 1, so a walk over the edges
    // always finds two more edges after any word start inside the block.
    edge[length / 64] |= std::uint64_t{1} << (length % 64);
    edge[(length + 1) / 64] |= std::uint64_t{1} << ((length + 1) % 64);

}

// ---- the scanner

RecordScanner::RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                             ParseNumbers first)
    : RecordScanner(text, abbreviations, first, Path::Bulk) {}

RecordScanner::RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                             ParseNumbers first, Path path)
    : text_(text), abbreviations_(abbreviations), numbers_(first), path_(path) {
    assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    if (path_ == Path::Bulk) starts_ = std::make_shared<AbbreviationStarts>(abbreviations);
}

RecordScanner::RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                             std::shared_ptr<const AbbreviationStarts> starts, ParseNumbers first)
    : text_(text), abbreviations_(abbreviations), starts_(std::move(starts)), numbers_(first),
      path_(Path::Bulk) {
    assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
}

RecordScanner::~RecordScanner() = default;

void RecordScanner::setBlockBytes(std::size_t bytes) {
    if (!masks_) masks_ = std::make_unique<Masks>();
    masks_->capacity = std::max<std::size_t>(bytes, 1);
    masks_->length = 0;
    masks_->base = -1;
}

std::size_t RecordScanner::Next(std::span<WordRecord> out) {
    return path_ == Path::Bulk ? nextBulk(out) : nextWordByWord(out);
}

void RecordScanner::add(WordRecord& record) {
    record.paragraph = numbers_.paragraph;
    record.sentence = numbers_.sentence;
    numbers_ = NumbersAfter(record);
}

std::size_t RecordScanner::nextWordByWord(std::span<WordRecord> out) {
    std::size_t count = 0;
    bool EOS = false;
    bool EOP = false;
    while (!done_ && count < out.size()) {
        auto P = static_cast<std::int32_t>(position_ + 1);
        if (!GetNextResolvedWord(abbreviations_, text_, P, word_, delims_, EOS, EOP)) {
            done_ = true;
            break;
        }
        // Only the text's first word can have skipped delimiters before it; every later scan
        // starts on the word the previous run stopped at.
        auto start = static_cast<std::int32_t>(position_);
        while (!isWordByte(text_[static_cast<std::size_t>(start)])) ++start;
        WordRecord& record = out[count++];
        record.start = start;
        record.wordLength = static_cast<std::int32_t>(word_.size());
        record.runLength = P - 1 - start - record.wordLength;
        record.eos = EOS;
        record.eop = EOP;
        add(record);
        position_ = P - 1;
    }
    return count;
}

// The abbreviation step for a record the bulk path made, as GetNextResolvedWord takes it; next
// is where the following word starts and moves when an entry reaches past it.
void RecordScanner::resolve(WordRecord& record, std::int64_t& next) {
    word_.assign(record.word(text_));
    delims_.clear();
    AppendDelims(delims_, record.run(text_));
    auto P = static_cast<std::int32_t>(next + 1);
    bool EOS = record.eos;
    bool EOP = record.eop;
    IsAbbreviation(abbreviations_, text_, P, word_, delims_, EOS, EOP);
    record.wordLength = static_cast<std::int32_t>(word_.size());
    record.runLength = P - 1 - record.start - record.wordLength;
    record.eos = EOS;
    record.eop = EOP;
    next = P - 1;
}

// The rest of a record whose run holds a sentence ender: whether the run ends the paragraph,
// and the abbreviation step where it may apply; after is where the next word starts and moves
// when an entry reaches past it. About one word in fifteen comes here.
void RecordScanner::endSentence(WordRecord& record, std::size_t wordEnd, std::int64_t& after) {
    const Masks& m = *masks_;
    const auto next = static_cast<std::size_t>(after - m.base);
    record.eop = anyInRange(m.paragraphBreak.data(), nextSet(m.ender.data(), wordEnd), next);
    // The step's own rule decides on Delims' first byte (the run's first but CR and LF); the
    // step can change the word only when the word and the run's first byte begin an entry.
    const std::string_view run = record.run(text_);
    std::size_t first = 0;
    while (first < run.size() && (run[first] == '\r' || run[first] == '\n')) ++first;
    if (AbbreviationStepApplies(true, run.substr(first, 1)) &&
        starts_->MayStart(record.word(text_), run[0])) {
        resolve(record, after);
    }
}

// Words and runs from the masks of a block at a time. The edges alternate between a word's
// start and its end, so the walk pops them in order, two a word: the next word's start closes
// the word before. A word or run that reaches past the block moves the block to start at that
// word; one longer than a whole block takes the word-by-word step.
std::size_t RecordScanner::nextBulk(std::span<WordRecord> out) {
    if (!masks_) masks_ = std::make_unique<Masks>();
    Masks& m = *masks_;
    const auto size = static_cast<std::int64_t>(text_.size());
    std::size_t count = 0;
    ParseNumbers numbers = numbers_;
    while (!done_ && count < out.size()) {
        if (position_ >= size) {
            done_ = true;
            break;
        }
        if (position_ < m.base || position_ >= m.base + static_cast<std::int64_t>(m.length)) {
            m.classify(text_, position_);
        }
        const std::uint64_t* const edge = m.edge.data();
        const std::size_t length = m.length;
        std::size_t start = static_cast<std::size_t>(position_ - m.base);
        const bool wordByte = isWordByte(text_[static_cast<std::size_t>(position_)]);
        if (wordByte && start > 0 && ((edge[start / 64] >> (start % 64)) & 1) == 0) {
            // A matched entry ended inside a word: the rest of it is the next word, which the
            // block's edges do not know. A block starting there does.
            m.classify(text_, position_);
            continue;
        }
        if (!wordByte) {
            // Inside a run: before the text's first word, or after a block with no word start.
            start = nextSet(edge, start);
            if (start >= length) {
                position_ = m.base + static_cast<std::int64_t>(length);
                continue;
            }
        }
        std::size_t word = start / 64;
        std::uint64_t bits = edge[word] & (~std::uint64_t{0} << (start % 64));
        bits &= bits - 1;  // the start itself
        auto pop = [&] {
            while (bits == 0) bits = edge[++word];
            const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            return at;
        };
        // The walk keeps everything it needs in locals and writes the scanner's members only
        // when it stops: a store through the output could otherwise alias them.
        const std::uint64_t* const runEnds = m.enderRunEnd.data();
        const std::int64_t base = m.base;
        WordRecord* at = out.data() + count;
        WordRecord* const stop = out.data() + out.size();
        while (true) {
            std::size_t wordEnd = pop();
            std::size_t next = wordEnd >= length ? wordEnd : pop();
            if (next >= length) {
                if (!m.reachesEnd) {
                    // The word and its run reach past the block.
                    count = static_cast<std::size_t>(at - out.data());
                    position_ = base + static_cast<std::int64_t>(start);
                    if (start > 0) {
                        m.classify(text_, position_);
                    } else {
                        numbers_ = numbers;
                        if (nextWordByWord(out.subspan(count++, 1)) == 0) {
                            --count;
                            done_ = true;
                        }
                        numbers = numbers_;
                    }
                    break;
                }
                wordEnd = std::min(wordEnd, length);
                next = length;
            }
            WordRecord& record = *at++;
            record.paragraph = numbers.paragraph;
            record.sentence = numbers.sentence;
            record.start = static_cast<std::int32_t>(base + static_cast<std::int64_t>(start));
            record.wordLength = static_cast<std::int32_t>(wordEnd - start);
            record.runLength = static_cast<std::int32_t>(next - wordEnd);
            record.eos = ((runEnds[next / 64] >> (next % 64)) & 1) != 0;
            record.eop = false;
            std::int64_t after = base + static_cast<std::int64_t>(next);
            bool moved = false;
            if (record.eos) {
                endSentence(record, wordEnd, after);
                moved = after != base + static_cast<std::int64_t>(next);
                if (record.eop) {
                    ++numbers.paragraph;
                    numbers.sentence = 1;
                } else if (record.eos) {
                    ++numbers.sentence;
                }
            }
            if (moved || next >= length || at == stop) {
                position_ = after;
                count = static_cast<std::size_t>(at - out.data());
                break;
            }
            start = next;
        }
    }
    numbers_ = numbers;
    return count;
}

}  // namespace clausemill
