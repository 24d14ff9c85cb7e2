#pragma once
// The renderings of a parse: the report and the other output formats, each made from the parse
// records alone. A text may be rendered in pieces (the command line cuts a book into pieces and
// renders them on several threads); a rendering writes each piece from what the piece's
// context tells, so the pieces' outputs joined in order are the output of the whole text.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/word_record.h"
#include "report/output_formats.h"

namespace clausemill {

/// Where a piece of the parsed text stands in the whole text.
struct PieceContext {
    bool first = true;  // the piece starts the text
    bool last = true;   // the piece ends the text
    /// The piece's first byte, as a byte offset into the whole parsed text and as a code point
    /// offset into the input as decoded (see CodePointOffsets).
    std::int64_t byteOffset = 0;
    std::int64_t codePointOffset = 0;
    /// The CR LF pairs of the piece that stand for one character of the input, a lone LF or CR
    /// that loading wrote as CR LF: their offsets from the piece's first byte, ascending.
    std::span<const std::int64_t> widenedBreaks;
    /// The numbers in force where the piece starts, for records numbered on their own from
    /// {1, 1}: a rendering writes CarriedOn(numbering, its numbers). The default leaves records
    /// numbered for the whole text as they are.
    ParseNumbers numbering;
};

/// What the whole parse comes to, summed up from its records in order.
class ParseSummary {
public:
    /// The next records of the text, in order.
    void Add(std::span<const WordRecord> records);
    /// Code points of the input as decoded, counted as the offsets count them.
    void AddCharacters(std::int64_t count) { characters_ += count; }
    /// Adds the summary of the records that follow this summary's, made on its own: a
    /// sentence or paragraph open at the join goes on into it.
    void Merge(const ParseSummary& next);
    /// Made from records numbered from {1, 1}: the summary of the same records numbered on
    /// from start (see CarriedOn), to be merged after the records before them.
    void CarryOn(ParseNumbers start);

    /// Paragraphs and sentences that hold a word (a trailing empty heading is not counted).
    std::int64_t Paragraphs() const { return paragraphs_; }
    std::int64_t Sentences() const { return sentences_; }
    std::int64_t Words() const { return words_; }
    std::int64_t Characters() const { return characters_; }
    /// How many sentences have each length in words.
    std::map<std::int64_t, std::int64_t> SentenceLengths() const;
    double MeanWordsPerSentence() const;
    /// The middle length, or the mean of the two middle ones; 0 with no sentence.
    double MedianWordsPerSentence() const;
    std::int64_t LongestSentence() const;

private:
    std::int64_t paragraphs_ = 0;
    std::int64_t sentences_ = 0;
    std::int64_t words_ = 0;
    std::int64_t characters_ = 0;
    // Lengths of the sentences ended so far, short ones counted in place; the last sentence
    // may still be open.
    std::vector<std::int64_t> shortLengths_ = std::vector<std::int64_t>(256, 0);
    std::map<std::int64_t, std::int64_t> longLengths_;
    ParseNumbers first_{0, 0};     // numbers of the first record; none before it
    ParseNumbers last_{0, 0};      // numbers of the last record
    std::int64_t openLength_ = 0;  // words of the last record's sentence, if not ended
    // Words of the first sentence, and whether it ended here: where summaries are merged, it
    // may be the end of a sentence begun before.
    std::int64_t firstLength_ = 0;
    bool firstEnded_ = false;
    void countLength(std::int64_t length, std::int64_t by);
};

/// Settings a rendering may use.
struct RenderOptions {
    bool color = false;                // the report: ANSI colours for a terminal
    std::string title;                 // HTML and RTF: names the input
    std::string abbreviationSource;    // statistics: "built-in", "Abbrev1.txt" or the file
    std::int64_t abbreviationCount = 0;
};

class Rendering {
public:
    virtual ~Rendering() = default;
    /// What comes before the first word: a header, the report's opening headings.
    virtual void Begin(std::string& out) = 0;
    /// Appends the records of one piece to out. text is the piece, from its first byte to the
    /// end of its last word's run (the text's end for the last piece); the records hold their
    /// numbers as in the whole text and their offsets from the piece's first byte. Pieces may
    /// be rendered at the same time on several threads, so this must not change the rendering.
    virtual void Piece(const PieceContext& piece, std::string_view text,
                       std::span<const WordRecord> records, std::string& out) const = 0;
    /// What comes after the last word, with the summary of the whole parse.
    virtual void End(const ParseSummary& summary, std::string& out) = 0;
    /// Whether End looks at the summary. A rendering that does not spares the parse the
    /// summing up (a few percent of a report's time); End then gets an empty summary, and so
    /// do the callers that return it.
    virtual bool UsesSummary() const { return true; }
    /// Whether Piece writes anything. A rendering that writes only at its end (the statistics)
    /// is given its summary alone: its pieces are summed up as they are scanned, and their
    /// records are not kept to be rendered.
    virtual bool WritesPieces() const { return true; }
};

/// The rendering of format with options, made by its row of OutputFormats.
std::unique_ptr<Rendering> MakeRendering(OutputFormat format, const RenderOptions& options);

class AbbreviationList;

/// Receives a rendering's output in pieces of about a mebibyte.
using OutputSink = std::function<void(std::string_view)>;

/// Parses text and renders it on this thread: Begin, the records in pieces of some thousand
/// words, End. widenedBreaks are the text's widened line breaks (see PieceContext). Returns the
/// summary End was given.
ParseSummary RenderText(std::string_view text, const AbbreviationList& abbreviations,
                        Rendering& rendering, std::span<const std::int64_t> widenedBreaks,
                        const OutputSink& sink);

/// Parses text and sums it up, rendering nothing: the counts of the statistics.
ParseSummary SummarizeText(std::string_view text, const AbbreviationList& abbreviations,
                           std::span<const std::int64_t> widenedBreaks);

class RecordScanner;

/// Renders one piece of a text on this thread, for a caller that cuts a text into pieces
/// itself: scanner walks the piece, its first numbers those in force where the piece starts;
/// context tells where the piece stands, and the records go to rendering in stretches of some
/// thousand words. Appends to out, handing it to sink whenever it holds a mebibyte; summary
/// gets the piece's records and characters. Returns the numbers in force after the piece.
ParseNumbers RenderPiece(std::string_view piece, const PieceContext& context,
                         RecordScanner& scanner, const Rendering& rendering,
                         ParseSummary& summary, std::string& out, const OutputSink& sink);

/// The number of UTF-8 characters of text: its bytes that do not continue a sequence.
std::int64_t CountCodePoints(std::string_view text);

}  // namespace clausemill
