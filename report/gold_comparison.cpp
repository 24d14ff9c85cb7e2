#include "report/gold_comparison.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "parsing/abbreviation_list.h"
#include "parsing/piece_cuts.h"
#include "parsing/record_scanner.h"
#include "parsing/worker_pool.h"
#include "report/decimal_text.h"
#include "report/text_context.h"

namespace clausemill {

namespace {

constexpr std::string_view kPlaceMark = "\u2038";  // ‸

constexpr std::array<bool, 128> makeAsciiSpace() {
    std::array<bool, 128> space{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space[static_cast<unsigned char>(c)] = true;
    return space;
}
constexpr std::array<bool, 128> kAsciiSpace = makeAsciiSpace();

/// The length in bytes of the white-space character at bytes[at] (see CompareWithGold), or 0.
std::size_t spaceLength(const unsigned char* bytes, std::size_t at, std::size_t size) {
    const unsigned char c = bytes[at];
    if (c < 0x80) return kAsciiSpace[c] ? 1 : 0;
    const std::size_t left = size - at;
    if (c == 0xC2 && left >= 2) return bytes[at + 1] == 0x85 || bytes[at + 1] == 0xA0 ? 2 : 0;
    if (left < 3) return 0;
    const unsigned char b1 = bytes[at + 1];
    const unsigned char b2 = bytes[at + 2];
    switch (c) {
        case 0xE1:
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
        case 0xE2:
            if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3:
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

/// Copies the bytes of text[from, to) that are not white space to out (room for all of them)
/// and returns the new end of out; lastKept becomes the offset after the last byte copied, if
/// any was. ASCII, nearly all of a text, goes without a branch: every byte is written, and out
/// moves on only past the ones kept (a branch on each byte's class was mispredicted at every
/// word's end, and took most of the comparison's time).
char* compact(std::string_view text, std::size_t from, std::size_t to, char* out,
              std::size_t& lastKept) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (from < to) {
        const unsigned char c = bytes[from];
        if (c < 0x80) {
            *out = static_cast<char>(c);
            const bool keep = !kAsciiSpace[c];
            out += keep;
            lastKept = keep ? from + 1 : lastKept;
            ++from;
        } else if (const std::size_t space = spaceLength(bytes, from, text.size())) {
            from += space;
        } else {
            *out++ = static_cast<char>(c);
            lastKept = ++from;
        }
    }
    return out;
}

/// A side's characters that are not white space: written over before they are read, so a
/// book's worth is never cleared first (and std::string's resize_and_overwrite is not in every
/// build's library).
class KeptBytes {
public:
    /// Room for room bytes; data() is where they go, and Keep says how many were written.
    char* Room(std::size_t room) {
        bytes_.reset(new char[room]);
        PreferHugePages(bytes_.get(), room);
        return bytes_.get();
    }
    void Keep(std::size_t size) { size_ = size; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

/// A parse end: places are counts of the bytes of non-space characters before it.
struct ParseEnd {
    std::int64_t wordEnd = 0;  // the place after the word
    std::int64_t place = 0;    // after the run's last non-space character
    std::int64_t byteOffset = 0;
    bool eop = false;
};

/// One piece of the text: its characters without white space, and its sentence ends with
/// places counted from the piece's start.
struct TextPieceResult {
    TextStretch stretch;
    KeptBytes kept;
    std::vector<ParseEnd> ends;
    bool hasWords = false;
    ParseEnd last;  // the piece's last word, for the end of the text
    bool lastEndsSentence = false;
};

TextPieceResult scanTextPiece(std::string_view text, TextStretch stretch,
                              const AbbreviationList& abbreviations) {
    const std::string_view piece = stretch.of(text);
    if (piece.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("a stretch of the text that cannot be cut is longer than a "
                                "parse can take");
    }
    TextPieceResult result;
    result.stretch = stretch;
    char* const begin = result.kept.Room(piece.size());
    char* out = begin;
    std::size_t at = static_cast<std::size_t>(stretch.from);
    RecordScanner scanner(piece, abbreviations);
    std::vector<WordRecord> records(4096);
    while (const std::size_t got = scanner.Next(records)) {
        for (std::size_t k = 0; k < got; ++k) {
            const WordRecord& record = records[k];
            const auto wordEnd = static_cast<std::size_t>(stretch.from + record.wordEnd());
            const auto end = static_cast<std::size_t>(stretch.from + record.end());
            std::size_t lastKept = 0;
            out = compact(text, at, wordEnd, out, lastKept);  // what precedes the first word too
            ParseEnd parseEnd;
            parseEnd.wordEnd = out - begin;
            lastKept = wordEnd;
            out = compact(text, wordEnd, end, out, lastKept);
            parseEnd.place = out - begin;
            parseEnd.byteOffset = static_cast<std::int64_t>(lastKept);
            parseEnd.eop = record.eop;
            if (record.eos) result.ends.push_back(parseEnd);
            result.last = parseEnd;
            result.lastEndsSentence = record.eos;
            result.hasWords = true;
            at = end;
        }
    }
    std::size_t unused = 0;
    out = compact(text, at, static_cast<std::size_t>(stretch.to), out, unused);
    result.kept.Keep(static_cast<std::size_t>(out - begin));
    return result;
}

/// The bytes of gold[from, to) that are not white space, handed to take a slice at a time
/// through a small buffer of this thread's: the gold's are compared with the text's kept ones,
/// never held themselves. A slice ends only where a character begins, so no white space of
/// several bytes is parted.
template <typename Take>
void keptSlices(std::string_view gold, std::size_t from, std::size_t to, Take&& take) {
    constexpr std::size_t slice = std::size_t{64} << 10;
    thread_local std::array<char, slice + 4> window;
    std::size_t unused = 0;
    while (from < to) {
        std::size_t end = std::min(to, from + slice);
        while (end < to && (static_cast<unsigned char>(gold[end]) & 0xC0) == 0x80) ++end;
        char* const out = compact(gold, from, end, window.data(), unused);
        if (!take(std::string_view(window.data(), static_cast<std::size_t>(out - window.data())))) return;
        from = end;
    }
}

/// A chunk of the gold: how many of its characters are not white space, and where its line
/// breaks fall among them.
struct GoldChunk {
    TextStretch stretch;
    std::int64_t kept = 0;
    std::vector<std::int64_t> breaks;
};

GoldChunk scanGoldChunk(std::string_view gold, TextStretch stretch) {
    GoldChunk chunk;
    chunk.stretch = stretch;
    auto keep = [&](std::size_t from, std::size_t to) {
        keptSlices(gold, from, to, [&](std::string_view kept) {
            chunk.kept += static_cast<std::int64_t>(kept.size());
            return true;
        });
    };
    std::size_t at = static_cast<std::size_t>(stretch.from);
    const auto to = static_cast<std::size_t>(stretch.to);
    while (at < to) {
        // A line at a time: memchr finds its end at memory speed.
        const void* lf = std::memchr(gold.data() + at, '\n', to - at);
        std::size_t lineEnd = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - gold.data()) : to;
        // A lone CR ends a line too; CR LF is one break, and the chunks never part them.
        const void* cr = std::memchr(gold.data() + at, '\r', lineEnd - at);
        while (cr != nullptr) {
            const auto crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - gold.data());
            if (crAt + 1 < to && gold[crAt + 1] == '\n' && crAt + 1 == lineEnd) break;
            keep(at, crAt);
            chunk.breaks.push_back(chunk.kept);
            at = crAt + 1;
            cr = std::memchr(gold.data() + at, '\r', lineEnd - at);
        }
        keep(at, lineEnd);
        if (lineEnd == to) break;
        chunk.breaks.push_back(chunk.kept);
        at = lineEnd + 1;
    }
    return chunk;
}

}  // namespace

std::size_t GoldCutRule::Find(std::string_view gold, std::size_t from,
                              std::size_t& searched) const {
    std::size_t at = std::max(from, searched);
    while (at < gold.size() &&
           (static_cast<unsigned char>(gold[at]) >= 0x80 || gold[at - 1] == '\r')) {
        ++at;
    }
    searched = at < gold.size() ? 0 : at;
    return at < gold.size() ? at : std::string_view::npos;
}

namespace {

/// The offset of the first byte that differs, or the shorter's size.
std::int64_t firstDifference(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    constexpr std::size_t kBlock = 4096;
    while (at + kBlock <= common && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
    while (at < common && a[at] == b[at]) ++at;
    return static_cast<std::int64_t>(at);
}

/// Where place (a count of kept bytes) lies in text: the byte offset of the character kept
/// that holds the place's byte (the text's end past the last), its line and column. Walks the
/// text from its start.
GoldMismatch::Place locate(std::string_view text, std::int64_t place) {
    GoldMismatch::Place where;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::int64_t kept = 0;
    std::size_t at = 0;
    std::size_t lineStart = 0;
    while (at < text.size()) {
        if (const std::size_t space = spaceLength(bytes, at, text.size())) {
            if (bytes[at] == '\n' ||
                (bytes[at] == '\r' && !(at + 1 < text.size() && bytes[at + 1] == '\n'))) {
                ++where.line;
                lineStart = at + 1;
            }
            at += space;
            continue;
        }
        std::size_t length = 1;
        while (at + length < text.size() && (bytes[at + length] & 0xC0) == 0x80 && length < 4) ++length;
        if (kept + static_cast<std::int64_t>(length) > place) break;
        kept += static_cast<std::int64_t>(length);
        at += length;
    }
    where.byteOffset = static_cast<std::int64_t>(at);
    where.atEnd = at >= text.size();
    for (std::size_t k = lineStart; k < at; ++k) where.column += (bytes[k] & 0xC0) != 0x80;
    where.context = ContextAround(text, where.byteOffset, 20, kPlaceMark);
    return where;
}

/// Code point offsets of ascending byte offsets into text, a widened break counting one.
class CodePointCounter {
public:
    CodePointCounter(std::string_view text, std::span<const std::int64_t> widened)
        : text_(text), widened_(widened) {}
    std::int64_t Of(std::int64_t byteOffset) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        for (; at_ < byteOffset; ++at_) codePoints_ += (bytes[at_] & 0xC0) != 0x80;
        while (next_ < widened_.size() && widened_[next_] < byteOffset) {
            --codePoints_;
            ++next_;
        }
        return codePoints_;
    }

private:
    std::string_view text_;
    std::span<const std::int64_t> widened_;
    std::int64_t at_ = 0;
    std::int64_t codePoints_ = 0;
    std::size_t next_ = 0;
};

/// Matches the two sides' ends in order: a gold end agrees with the first parse end whose
/// run it lies in (after the word, up to the run's last non-space character) or at whose place
/// it lies. Calls missed(gold index) and extra(parse index) for the others.
template <class Missed, class Extra>
std::int64_t matchEnds(const std::vector<ParseEnd>& found, const std::vector<std::int64_t>& gold,
                       Missed missed, Extra extra) {
    std::int64_t agreed = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < found.size() && j < gold.size()) {
        const ParseEnd& end = found[i];
        const std::int64_t low = end.place > end.wordEnd ? end.wordEnd + 1 : end.place;
        if (gold[j] < low) {
            missed(j++);
        } else if (gold[j] > end.place) {
            extra(i++);
        } else {
            ++agreed;
            ++i;
            ++j;
        }
    }
    for (; j < gold.size(); ++j) missed(j);
    for (; i < found.size(); ++i) extra(i);
    return agreed;
}

/// The six lines of a score: its three counts under their keys, and the ratios under the keys
/// precision, recall and f1 after ratioPrefix.
void appendScore(std::string& out, const EndScore& score,
                 const std::array<std::string_view, 3>& countKeys, std::string_view ratioPrefix) {
    const std::int64_t counts[] = {score.gold, score.found, score.agreed};
    for (std::size_t k = 0; k < countKeys.size(); ++k) {
        out.append(countKeys[k]).append(": ").append(std::to_string(counts[k])).push_back('\n');
    }
    const std::pair<std::string_view, double> ratios[] = {
        {"precision", score.Precision()}, {"recall", score.Recall()}, {"f1", score.F1()}};
    for (const auto& [key, value] : ratios) {
        out.append(ratioPrefix).append(key).append(": ");
        AppendFixed(out, value, 4);
        out.push_back('\n');
    }
}

}  // namespace

double EndScore::Precision() const {
    return found > 0 ? static_cast<double>(agreed) / static_cast<double>(found) : 1.0;
}

double EndScore::Recall() const {
    return gold > 0 ? static_cast<double>(agreed) / static_cast<double>(gold) : 1.0;
}

double EndScore::F1() const {
    const double p = Precision();
    const double r = Recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

GoldMismatch::GoldMismatch(Place text, Place gold)
    : std::runtime_error(describe(text, gold, "the text", "the gold text")),
      text_(std::move(text)),
      gold_(std::move(gold)) {}

std::string GoldMismatch::Describe(std::string_view textName, std::string_view goldName) const {
    return describe(text_, gold_, textName, goldName);
}

std::string GoldMismatch::describe(const Place& text, const Place& gold,
                                   std::string_view textName, std::string_view goldName) {
    auto place = [](const Place& where, std::string_view name) {
        return "line " + std::to_string(where.line) + ", column " + std::to_string(where.column) +
               " of " + std::string(name);
    };
    const std::string intro = std::string(goldName) + " and " + std::string(textName) +
                              " are not the same text once white space is left out: ";
    if (gold.atEnd) {
        return intro + std::string(goldName) + " ends (" + place(gold, goldName) + ") where " +
               std::string(textName) + " goes on (" + place(text, textName) + ": \"" +
               text.context + "\")";
    }
    if (text.atEnd) {
        return intro + std::string(textName) + " ends (" + place(text, textName) + ") where " +
               std::string(goldName) + " goes on (" + place(gold, goldName) + ": \"" +
               gold.context + "\")";
    }
    return intro + "they first differ at " + place(gold, goldName) + " (\"" + gold.context +
           "\") and " + place(text, textName) + " (\"" + text.context + "\")";
}

struct GoldComparer::Parts {
    std::mutex mutex;
    std::vector<TextPieceResult> pieces;
    std::vector<GoldChunk> chunks;
};

GoldComparer::GoldComparer(const AbbreviationList& abbreviations, CompareOptions options)
    : abbreviations_(abbreviations), options_(options), parts_(std::make_unique<Parts>()) {}

GoldComparer::~GoldComparer() = default;

void GoldComparer::AddTextPiece(std::string_view text, const TextStretch& piece) {
    TextPieceResult result = scanTextPiece(text, piece, abbreviations_);
    const std::lock_guard lock(parts_->mutex);
    parts_->pieces.push_back(std::move(result));
}

void GoldComparer::AddGoldChunk(std::string_view gold, const TextStretch& chunk) {
    GoldChunk result = scanGoldChunk(gold, chunk);
    const std::lock_guard lock(parts_->mutex);
    parts_->chunks.push_back(std::move(result));
}

GoldComparison CompareWithGold(std::string_view text, std::string_view gold,
                               const AbbreviationList& abbreviations,
                               const CompareOptions& options) {
    const std::vector<TextStretch> pieces = CutIntoPieces(
        text, abbreviations,
        options.pieceBytes > 0 ? options.pieceBytes : PieceBytesFor(text.size(), options.threads));
    const std::vector<TextStretch> chunks =
        GoldCuts(options.pieceBytes > 0 ? options.pieceBytes
                                        : PieceBytesFor(gold.size(), options.threads))
            .All(gold);
    GoldComparer comparer(abbreviations, options);
    RunInParallel(pieces.size() + chunks.size(), options.threads, [&](std::size_t k) {
        if (k < pieces.size()) {
            comparer.AddTextPiece(text, pieces[k]);
        } else {
            comparer.AddGoldChunk(gold, chunks[k - pieces.size()]);
        }
    });
    return comparer.Finish(text, gold, options.widenedBreaks);
}

GoldComparison GoldComparer::Finish(std::string_view text, std::string_view gold,
                                    std::span<const std::int64_t> widenedBreaks) {
    std::vector<TextPieceResult>& pieces = parts_->pieces;
    std::vector<GoldChunk>& chunks = parts_->chunks;
    std::sort(pieces.begin(), pieces.end(),
              [](const auto& a, const auto& b) { return a.stretch.from < b.stretch.from; });
    std::sort(chunks.begin(), chunks.end(),
              [](const auto& a, const auto& b) { return a.stretch.from < b.stretch.from; });
    const CompareOptions& options = options_;

    // The gold's sentence ends: where a line that holds a character ends.
    std::vector<std::int64_t> goldEnds;
    std::vector<bool> blankAfter;  // a blank line follows the end
    std::int64_t lineStart = 0;
    auto lineEnds = [&](std::int64_t at) {
        if (at > lineStart) {
            goldEnds.push_back(at);
            blankAfter.push_back(false);
        } else if (!goldEnds.empty()) {
            blankAfter.back() = true;
        }
        lineStart = at;
    };
    {
        std::size_t breaks = 1;
        for (const GoldChunk& chunk : chunks) breaks += chunk.breaks.size();
        goldEnds.reserve(breaks);
        blankAfter.reserve(breaks);
    }
    std::int64_t goldKept = 0;
    for (const GoldChunk& chunk : chunks) {
        for (const std::int64_t at : chunk.breaks) lineEnds(goldKept + at);
        goldKept += chunk.kept;
    }
    lineEnds(goldKept);

    // The same characters on both sides: each chunk of the gold against the text's pieces at
    // its places, the chunks side by side; the first place where they differ is the one told.
    std::vector<std::int64_t> pieceStarts;
    pieceStarts.reserve(pieces.size() + 1);
    std::int64_t textKept = 0;
    for (const TextPieceResult& piece : pieces) {
        pieceStarts.push_back(textKept);
        textKept += static_cast<std::int64_t>(piece.kept.size());
    }
    {
        constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
        std::vector<std::int64_t> chunkStarts;
        chunkStarts.reserve(chunks.size());
        std::int64_t start = 0;
        for (const GoldChunk& chunk : chunks) {
            chunkStarts.push_back(start);
            start += chunk.kept;
        }
        std::vector<std::int64_t> differsAt(chunks.size(), none);
        RunInParallel(chunks.size(), options.threads, [&](std::size_t j) {
            std::int64_t place = chunkStarts[j];
            // The last piece that starts at or before place (pieces may be empty).
            std::size_t k = static_cast<std::size_t>(
                std::upper_bound(pieceStarts.begin(), pieceStarts.end(), place) - pieceStarts.begin());
            k = k > 0 ? k - 1 : 0;
            keptSlices(gold, static_cast<std::size_t>(chunks[j].stretch.from),
                       static_cast<std::size_t>(chunks[j].stretch.to), [&](std::string_view slice) {
                while (!slice.empty()) {
                    while (k < pieces.size() &&
                           place >= pieceStarts[k] + static_cast<std::int64_t>(pieces[k].kept.size())) {
                        ++k;
                    }
                    if (k == pieces.size()) {  // the text ends first
                        differsAt[j] = place;
                        return false;
                    }
                    const std::string_view against = pieces[k].kept.view().substr(
                        static_cast<std::size_t>(place - pieceStarts[k]));
                    const std::size_t length = std::min(slice.size(), against.size());
                    const std::int64_t same = firstDifference(slice.substr(0, length), against.substr(0, length));
                    if (same < static_cast<std::int64_t>(length)) {
                        differsAt[j] = place + same;
                        return false;
                    }
                    place += static_cast<std::int64_t>(length);
                    slice.remove_prefix(length);
                }
                return true;
            });
        });
        std::int64_t first = differsAt.empty() ? none : *std::min_element(differsAt.begin(), differsAt.end());
        if (textKept != goldKept) first = std::min(first, std::min(textKept, goldKept));
        if (first != none) throw GoldMismatch(locate(text, first), locate(gold, first));
    }

    // The parse's ends, the end of the text ending the last sentence and paragraph.
    std::vector<ParseEnd> found;
    {
        // A book's ends: grown by doubling, their fresh pages took longer than the rest.
        std::size_t ends = 1;
        for (const TextPieceResult& piece : pieces) ends += piece.ends.size();
        found.reserve(ends);
        PreferHugePages(found.data(), ends * sizeof(ParseEnd));
    }
    auto shifted = [&](ParseEnd end, std::size_t k) {
        end.wordEnd += pieceStarts[k];
        end.place += pieceStarts[k];
        return end;
    };
    std::size_t lastWords = pieces.size();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        for (const ParseEnd& end : pieces[k].ends) found.push_back(shifted(end, k));
        if (pieces[k].hasWords) lastWords = k;
    }
    if (lastWords < pieces.size() && !pieces[lastWords].lastEndsSentence) {
        found.push_back(shifted(pieces[lastWords].last, lastWords));
    }
    if (!found.empty()) found.back().eop = true;

    GoldComparison comparison;
    comparison.sentences.gold = static_cast<std::int64_t>(goldEnds.size());
    comparison.sentences.found = static_cast<std::int64_t>(found.size());
    std::vector<std::size_t> missed;
    std::vector<std::size_t> extra;
    comparison.sentences.agreed = matchEnds(
        found, goldEnds, [&](std::size_t j) { missed.push_back(j); },
        [&](std::size_t i) { extra.push_back(i); });

    for (std::size_t j = 0; j + 1 < blankAfter.size(); ++j) {
        if (blankAfter[j]) comparison.comparesParagraphs = true;
    }
    if (comparison.comparesParagraphs) {
        std::vector<ParseEnd> foundParagraphs;
        for (const ParseEnd& end : found) {
            if (end.eop) foundParagraphs.push_back(end);
        }
        std::vector<std::int64_t> goldParagraphs;
        for (std::size_t j = 0; j < goldEnds.size(); ++j) {
            if (blankAfter[j] || j + 1 == goldEnds.size()) goldParagraphs.push_back(goldEnds[j]);
        }
        comparison.paragraphs.gold = static_cast<std::int64_t>(goldParagraphs.size());
        comparison.paragraphs.found = static_cast<std::int64_t>(foundParagraphs.size());
        comparison.paragraphs.agreed =
            matchEnds(foundParagraphs, goldParagraphs, [](std::size_t) {}, [](std::size_t) {});
    }

    // Where each disagreement lies in the text. A missed end's place is found by walking the
    // piece that holds it.
    std::vector<std::int64_t> missedOffsets(missed.size());
    {
        std::vector<std::size_t> firstMissed(pieces.size() + 1, missed.size());
        std::size_t m = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            firstMissed[k] = m;
            const std::int64_t pieceEnd = pieceStarts[k] + static_cast<std::int64_t>(pieces[k].kept.size());
            while (m < missed.size() && (goldEnds[missed[m]] <= pieceEnd || k + 1 == pieces.size())) ++m;
        }
        firstMissed[pieces.size()] = missed.size();
        RunInParallel(pieces.size(), options.threads, [&](std::size_t k) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            std::size_t at = static_cast<std::size_t>(pieces[k].stretch.from);
            std::int64_t kept = pieceStarts[k];
            std::size_t lastKept = at;
            for (std::size_t n = firstMissed[k]; n < firstMissed[k + 1]; ++n) {
                const std::int64_t want = goldEnds[missed[n]];
                while (kept < want && at < text.size()) {
                    const std::size_t space = spaceLength(bytes, at, text.size());
                    if (space > 0) {
                        at += space;
                    } else {
                        ++kept;
                        lastKept = ++at;
                    }
                }
                missedOffsets[n] = static_cast<std::int64_t>(kept == want ? lastKept : at);
            }
        });
    }
    std::size_t m = 0;
    std::size_t e = 0;
    while (m < missed.size() || e < extra.size()) {
        EndDisagreement disagreement;
        if (e == extra.size() || (m < missed.size() && missedOffsets[m] <= found[extra[e]].byteOffset)) {
            disagreement.kind = EndDisagreement::Kind::Missed;
            disagreement.byteOffset = missedOffsets[m++];
        } else {
            disagreement.kind = EndDisagreement::Kind::Extra;
            disagreement.byteOffset = found[extra[e++]].byteOffset;
        }
        comparison.disagreements.push_back(std::move(disagreement));
    }
    CodePointCounter counter(text, widenedBreaks);
    for (EndDisagreement& disagreement : comparison.disagreements) {
        disagreement.offset = counter.Of(disagreement.byteOffset);
    }
    RunInParallel(comparison.disagreements.size(), options.threads, [&](std::size_t k) {
        EndDisagreement& disagreement = comparison.disagreements[k];
        disagreement.context = ContextAround(text, disagreement.byteOffset, 30, kPlaceMark);
    });
    return comparison;
}

void AppendComparisonText(std::string& out, const GoldComparison& comparison) {
    appendScore(out, comparison.sentences, {"gold_sentence_ends", "found_sentence_ends", "agreed"},
                "");
    if (comparison.comparesParagraphs) {
        appendScore(out, comparison.paragraphs,
                    {"gold_paragraph_ends", "found_paragraph_ends", "paragraph_agreed"},
                    "paragraph_");
    }
    if (comparison.disagreements.empty()) return;
    out.push_back('\n');
    for (const EndDisagreement& disagreement : comparison.disagreements) {
        out += disagreement.kind == EndDisagreement::Kind::Missed ? "missed\t" : "extra\t";
        out += std::to_string(disagreement.offset);
        out.push_back('\t');
        out += disagreement.context;
        out.push_back('\n');
    }
}

}  // namespace clausemill
