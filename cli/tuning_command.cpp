#include "cli/tuning_command.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <new>
#include <stdexcept>

#include "cli/parallel_report.h"
#include "parsing/file_pieces.h"
#include "parsing/piece_cuts.h"
#include "parsing/text_decoder.h"
#include "parsing/text_stream.h"
#include "parsing/worker_pool.h"
#include "report/abbreviation_suggestions.h"
#include "report/display_rule.h"
#include "report/gold_comparison.h"

namespace clausemill {

WholeText ReadWholeText(TextStream& stream, std::size_t expectedBytes) {
    WholeText whole;
    // Room for a few lone line breaks widened to CR LF too.
    if (expectedBytes > 0) whole.text.reserve(expectedBytes + expectedBytes / 16 + 4096);
    while (stream.Read(whole.text, whole.widenedBreaks)) {
    }
    return whole;
}

namespace {

using NextPart = std::function<std::optional<TextStretch>(std::string_view, bool ended)>;
using PartWork = std::function<void(std::string_view, TextStretch)>;

/// Reads stream to its end into whole, handing work each piece that cuts makes as soon as the
/// text holds it, on other threads while the rest is read. The text's buffer is reserved for
/// the most expectedBytes of input decode to (three bytes of UTF-8 a byte), so that it stays
/// where it is while pieces are worked on. Returns false, with the work done so far void (it
/// saw a buffer since moved), when the text outgrew that room (a file that grew while read) or
/// there was no room to reserve; the text is then read to its end all the same.
bool readWhileWorking(TextStream& stream, std::size_t expectedBytes, const NextPart& cuts,
                      const PartWork& work, WholeText& whole) {
    bool steady = expectedBytes > 0;
    if (steady) {
        try {
            whole.text.reserve(3 * expectedBytes + 4096);
            PreferHugePages(whole.text.data(), whole.text.capacity());
        } catch (const std::bad_alloc&) {
            steady = false;
        }
    }
    WorkerPool workers(DefaultThreads());
    // Each piece sees the text as far as it is read when the piece is handed on: the bytes
    // appended after it are never read by it, and the buffer never moves while one runs.
    auto handOn = [&](bool ended) {
        while (const std::optional<TextStretch> piece = cuts(whole.text, ended)) {
            const std::string_view read(whole.text.data(), whole.text.size());
            workers.Submit([&work, read, piece = *piece] { work(read, piece); });
        }
    };
    // A stretch is read aside and joins the text only where it fits the room left, whatever
    // the stream makes of a read: appending past the room would move the buffer under the
    // workers, so they are waited for first.
    std::string stretch;
    while (stream.Read(stretch, whole.widenedBreaks)) {
        if (steady && whole.text.capacity() - whole.text.size() < stretch.size()) {
            workers.Wait();
            steady = false;
        }
        whole.text += stretch;
        stretch.clear();
        if (steady) handOn(false);
    }
    if (steady) handOn(true);
    workers.Wait();
    return steady;
}

/// The bytes of a regular file read at a time onto the end of the text.
constexpr std::size_t FileBlockBytes = std::size_t{4} << 20;

/// How much of a block read from the middle of a file can be judged without the next: all but
/// a UTF-8 sequence the next block completes and a CR whose LF may begin it.
std::size_t judgedLength(std::string_view block) {
    std::size_t n = block.size();
    std::size_t lead = n;
    for (std::size_t back = 0; back < 4 && lead > 0; ++back) {
        const auto c = static_cast<unsigned char>(block[--lead]);
        if ((c & 0xC0) != 0x80) {
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (n - lead < length) n = lead;
            break;
        }
    }
    if (n > 0 && block[n - 1] == '\r') --n;
    return n;
}

/// readWhileWorking for a regular file, its text that of the one decoder over the whole file
/// (the mark, the first NUL, strict UTF-8 throughout or else Windows-1252, line breaks as CR
/// LF). Most files need no change: their bytes are read straight onto the end of the text, a
/// block at a time, kept there as the text (no copy of a book, no second buffer to fault in)
/// and handed on in pieces as they come. From the first block that needs a change (a lone line
/// break, a NUL, a byte that is not UTF-8, one that is not ASCII in Windows-1252), ASCII goes
/// on a block at a time with its line breaks widened; from the first other byte or a NUL the
/// rest is read whole, its encoding settled with the bytes kept before it, and decoded onto
/// the text. Returns false, the work done so far void, when bytes kept as UTF-8 turn out to be
/// Windows-1252 (a later byte is not UTF-8) or there was no room to reserve.
bool readFileWhileWorking(const FileToRead& file, const NextPart& cuts, const PartWork& work,
                          WholeText& whole) {
    std::string& text = whole.text;
    const std::uint64_t start = std::min(file.begin + file.markLength, file.end);
    const auto bytes = static_cast<std::size_t>(file.end - start);
    bool steady = true;
    try {
        // The most the bytes decode to: three bytes of UTF-8 a byte (and CR LF for LF).
        text.reserve(3 * bytes + 16);
        PreferHugePages(text.data(), text.capacity());
    } catch (const std::bad_alloc&) {
        steady = false;
    }
    WorkerPool workers(DefaultThreads());
    auto handOn = [&](bool ended) {
        while (const std::optional<TextStretch> piece = cuts(text, ended)) {
            const std::string_view read(text.data(), text.size());
            workers.Submit([&work, read, piece = *piece] { work(read, piece); });
        }
    };
    const TextEncoding asked = file.encoding;
    std::uint64_t at = start;
    bool keptNonAscii = false;
    while (steady && at < file.end) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(FileBlockBytes, file.end - at));
        const std::size_t old = text.size();
        text.resize(old + count);  // within the room: the pieces' bytes stay where they are
        ReadFileInto(file.fd, text.data() + old, count, at, file.failure);
        std::string_view block(text.data() + old, count);
        if (at + count < file.end) block = block.substr(0, judgedLength(block));
        const ByteCensus census = CensusOf(block);
        const bool asItStands =
            !block.empty() && census.loneLineBreaks == 0 &&
            std::memchr(block.data(), '\0', block.size()) == nullptr &&
            (census.verdict == Utf8Verdict::Ascii ||
             (census.verdict == Utf8Verdict::Utf8 && asked != TextEncoding::Windows1252));
        text.resize(old + (asItStands ? block.size() : 0));
        if (!asItStands) break;
        keptNonAscii = keptNonAscii || census.verdict != Utf8Verdict::Ascii;
        at += block.size();
        handOn(false);
    }
    // A decoder that appended past the room would move the text under the pieces.
    auto keepRoomFor = [&](std::size_t input) {
        if (steady && text.capacity() - text.size() < 3 * input + 16) {
            workers.Wait();
            steady = false;
        }
    };
    // From there, ASCII a block at a time.
    CrLfWriter breaks;
    breaks.Passed(text.size());
    std::string block;
    while (at < file.end) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(FileBlockBytes, file.end - at));
        block.resize(count);
        ReadFileInto(file.fd, block.data(), count, at, file.failure);
        if (CensusOf(block).verdict != Utf8Verdict::Ascii ||
            std::memchr(block.data(), '\0', block.size()) != nullptr) {
            break;
        }
        keepRoomFor(count);
        breaks.Put(block, text, &whole.widenedBreaks);
        at += count;
        if (steady) handOn(false);
    }
    block = std::string();
    if (at == file.end) {
        breaks.Finish(text, &whole.widenedBreaks);
    } else {
        // The rest read whole, to settle the encoding.
        std::string rest = ReadFileRange(file.fd, at, file.end, file.failure);
        TextEncoding encoding = asked;
        if (asked == TextEncoding::Auto) {
            // What follows the first NUL is not text and does not choose the encoding.
            const std::string_view body(rest.data(), std::min(rest.find('\0'), rest.size()));
            encoding = Utf8VerdictOf(body) == Utf8Verdict::Invalid ? TextEncoding::Windows1252
                                                                   : TextEncoding::Utf8;
        }
        if (keptNonAscii && encoding == TextEncoding::Windows1252) {
            // The bytes kept as UTF-8 read otherwise now: the whole file is decoded anew.
            workers.Wait();
            rest = std::string();
            text = std::string();
            whole.widenedBreaks.clear();
            const std::string all = ReadFileRange(file.fd, start, file.end, file.failure);
            TextDecoder decoder(encoding, true, file.markLength);
            decoder.Feed(all, text, &whole.widenedBreaks);
            decoder.Finish(text, &whole.widenedBreaks);
            return false;
        }
        TextDecoder decoder(encoding, true, at - file.begin, breaks);
        for (std::size_t from = 0; from < rest.size() && !decoder.Ended(); from += FileBlockBytes) {
            const std::string_view some = std::string_view(rest).substr(from, FileBlockBytes);
            keepRoomFor(some.size());
            decoder.Feed(some, text, &whole.widenedBreaks);
            if (steady) handOn(false);
        }
        decoder.Finish(text, &whole.widenedBreaks);
    }
    if (steady) handOn(true);
    workers.Wait();
    return steady;
}

/// readWhileWorking for an input of either kind. A regular file is checked unchanged once
/// read: one shorter than its size said, or changed, is an error that names it.
bool readInputWhileWorking(const ComparedInput& input, const NextPart& cuts, const PartWork& work,
                           WholeText& whole) {
    if (!input.file) return readWhileWorking(*input.stream, input.bytes, cuts, work, whole);
    const std::string changed = DisplayText(input.name) + " changed while it was read";
    bool steady = false;
    try {
        steady = readFileWhileWorking(*input.file, cuts, work, whole);
    } catch (const FileChangedError&) {
        throw std::runtime_error(changed);
    }
    if (input.file->unchanged && !input.file->unchanged()) throw std::runtime_error(changed);
    return steady;
}

std::string suggestionsOutput(const ComparedInput& input, const AbbreviationList& abbreviations,
                              std::int64_t minCount) {
    WholeText whole;
    TextCuts cuts(abbreviations, PieceBytesFor(input.bytes, 0));
    SuggestionTally tally(abbreviations, {minCount, 0, 0});
    if (!readInputWhileWorking(
            input, [&cuts](std::string_view text, bool ended) { return cuts.Next(text, ended); },
            [&tally](std::string_view text, TextStretch piece) { tally.AddPiece(text, piece); },
            whole)) {
        return SuggestionsOutput(whole.text, abbreviations, minCount);
    }
    std::string out;
    AppendSuggestionsTsv(out, tally.Finish(whole.text));
    return out;
}

}  // namespace

WholeText ReadWholeText(const FileToRead& file, std::string_view name) {
    WholeText whole;
    readInputWhileWorking(
        {nullptr, &file, 0, name}, [](std::string_view, bool) { return std::optional<TextStretch>(); },
        [](std::string_view, TextStretch) {}, whole);
    return whole;
}

std::string SuggestionsOutput(std::string_view text, const AbbreviationList& abbreviations,
                              std::int64_t minCount) {
    std::string out;
    AppendSuggestionsTsv(out, SuggestAbbreviations(text, abbreviations, {minCount, 0, 0}));
    return out;
}

std::string SuggestionsOutput(TextStream& stream, std::size_t expectedBytes,
                              const AbbreviationList& abbreviations, std::int64_t minCount) {
    return suggestionsOutput({&stream, nullptr, expectedBytes, {}}, abbreviations, minCount);
}

std::string SuggestionsOutput(const FileToRead& file, std::string_view name,
                              const AbbreviationList& abbreviations, std::int64_t minCount) {
    return suggestionsOutput({nullptr, &file, static_cast<std::size_t>(file.end - file.begin), name},
                             abbreviations, minCount);
}

std::string ComparisonOutput(const WholeText& text, std::string_view gold,
                             const AbbreviationList& abbreviations, std::string_view textName,
                             std::string_view goldName) {
    try {
        std::string out;
        AppendComparisonText(out, CompareWithGold(text.text, gold, abbreviations,
                                                  {0, text.widenedBreaks, 0}));
        return out;
    } catch (const GoldMismatch& mismatch) {
        throw std::runtime_error(mismatch.Describe(DisplayText(textName), DisplayText(goldName)));
    }
}

std::string ComparisonOutput(const ComparedInput& text, const ComparedInput& gold,
                             const AbbreviationList& abbreviations) {
    // Both read side by side, each worked on piece by piece while the rest is read.
    GoldComparer comparer(abbreviations, {0, {}, 0});  // Finish on the cores too
    WholeText goldWhole;
    GoldCuts goldCuts(PieceBytesFor(gold.bytes, 0));
    // On a thread of its own where the system starts one; else read first, here.
    WorkerPool goldReader(1);
    std::future<bool> goldRead = goldReader.SubmitForResult([&] {
        return readInputWhileWorking(
            gold,
            [&goldCuts](std::string_view read, bool ended) { return goldCuts.Next(read, ended); },
            [&comparer](std::string_view read, TextStretch chunk) { comparer.AddGoldChunk(read, chunk); },
            goldWhole);
    });
    WholeText whole;
    TextCuts cuts(abbreviations, PieceBytesFor(text.bytes, 0));
    bool steady = false;
    try {
        steady = readInputWhileWorking(
            text,
            [&cuts](std::string_view read, bool ended) { return cuts.Next(read, ended); },
            [&comparer](std::string_view read, TextStretch piece) { comparer.AddTextPiece(read, piece); },
            whole);
    } catch (...) {
        goldRead.wait();
        throw;
    }
    steady = goldRead.get() && steady;
    if (!steady) return ComparisonOutput(whole, goldWhole.text, abbreviations, text.name, gold.name);
    try {
        std::string out;
        AppendComparisonText(out, comparer.Finish(whole.text, goldWhole.text, whole.widenedBreaks));
        return out;
    } catch (const GoldMismatch& mismatch) {
        throw std::runtime_error(mismatch.Describe(DisplayText(text.name), DisplayText(gold.name)));
    }
}

}  // namespace clausemill
