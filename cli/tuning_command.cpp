#include "cli/tuning_command.h"

#include <functional>
#include <future>
#include <optional>
#include <new>
#include <stdexcept>

#include "parsing/text_stream.h"
#include "report/abbreviation_suggestions.h"
#include "report/display_rule.h"
#include "report/gold_comparison.h"
#include "report/text_pieces.h"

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

/// Reads stream to its end into whole, handing work each piece that cuts makes as soon as the
/// text holds it, on other threads while the rest is read. The text's buffer is reserved for
/// the most expectedBytes of input decode to (three bytes of UTF-8 a byte), so that it stays
/// where it is while pieces are worked on. Returns false, with the work done so far void (it
/// saw a buffer since moved), when the text outgrew that room (a file that grew while read) or
/// there was no room to reserve; the text is then read to its end all the same.
bool readWhileWorking(TextStream& stream, std::size_t expectedBytes, const NextPart& cuts,
                      const std::function<void(std::string_view, TextStretch)>& work,
                      WholeText& whole) {
    bool steady = expectedBytes > 0;
    if (steady) {
        try {
            whole.text.reserve(3 * expectedBytes + 4096);
            PreferHugePages(whole.text.data(), whole.text.capacity());
        } catch (const std::bad_alloc&) {
            steady = false;
        }
    }
    PieceWorkers workers(0);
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

}  // namespace

std::string SuggestionsOutput(std::string_view text, const AbbreviationList& abbreviations,
                              std::int64_t minCount) {
    std::string out;
    AppendSuggestionsTsv(out, SuggestAbbreviations(text, abbreviations, {minCount, 0, 0}));
    return out;
}

std::string SuggestionsOutput(TextStream& stream, std::size_t expectedBytes,
                              const AbbreviationList& abbreviations, std::int64_t minCount) {
    WholeText whole;
    TextCuts cuts(abbreviations, PieceBytesFor(expectedBytes, 0));
    SuggestionTally tally(abbreviations, {minCount, 0, 0});
    if (!readWhileWorking(stream, expectedBytes,
                          [&cuts](std::string_view text, bool ended) { return cuts.Next(text, ended); },
                          [&tally](std::string_view text, TextStretch piece) {
                              tally.AddPiece(text, piece);
                          },
                          whole)) {
        return SuggestionsOutput(whole.text, abbreviations, minCount);
    }
    std::string out;
    AppendSuggestionsTsv(out, tally.Finish(whole.text));
    return out;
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
    GoldComparer comparer(abbreviations, {});
    WholeText goldWhole;
    GoldCuts goldCuts(PieceBytesFor(gold.bytes, 0));
    std::future<bool> goldRead = std::async(std::launch::async, [&] {
        return readWhileWorking(
            gold.stream, gold.bytes,
            [&goldCuts](std::string_view read, bool ended) { return goldCuts.Next(read, ended); },
            [&comparer](std::string_view read, TextStretch chunk) { comparer.AddGoldChunk(read, chunk); },
            goldWhole);
    });
    WholeText whole;
    TextCuts cuts(abbreviations, PieceBytesFor(text.bytes, 0));
    bool steady = false;
    try {
        steady = readWhileWorking(
            text.stream, text.bytes,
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
