#pragma once
// The parse record: what one parse run finds at each word of a text. Every rendering (the
// window's report, the terminal report, JSON Lines, TSV, sentences, HTML, RTF, statistics) is
// made from a stream of these, so none of them re-derives the structure from another.

#include <cstdint>
#include <string>
#include <string_view>

namespace clausemill {

/// One word as the parse run leaves it after the abbreviation step. Offsets count bytes of the
/// parsed text from 0. The word is text[start, start + wordLength); its delimiter run, line
/// breaks included, follows up to end(), where the next word starts (or the text ends). Word
/// and Delims of the scanner are both views of the text: Word is the word's bytes (a matched
/// abbreviation reads exactly so in the text) and Delims is the run without CR and LF.
struct WordRecord {
    std::int64_t paragraph = 1;  // from 1
    std::int64_t sentence = 1;   // from 1 within its paragraph
    // A parse run's text is at most INT32_MAX bytes (its scan position is 32-bit); a longer
    // text is parsed in pieces, each record's offsets counting from its piece's first byte.
    std::int32_t start = 0;
    std::int32_t wordLength = 0;
    std::int32_t runLength = 0;
    bool eos = false;  // the word ends its sentence
    bool eop = false;  // the word ends its paragraph (and so its sentence)

    std::int64_t wordEnd() const { return std::int64_t{start} + wordLength; }
    std::int64_t end() const { return wordEnd() + runLength; }
    std::string_view word(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(wordLength));
    }
    /// The delimiter run as the text has it, CR and LF included.
    std::string_view run(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(wordEnd()),
                           static_cast<std::size_t>(runLength));
    }
    friend bool operator==(const WordRecord&, const WordRecord&) = default;
};
static_assert(sizeof(WordRecord) == 32);  // a book of a million words holds 32 MB of them

/// The numbers in force after record: the next word's paragraph and sentence.
struct ParseNumbers {
    std::int64_t paragraph = 1;
    std::int64_t sentence = 1;
    friend constexpr bool operator==(ParseNumbers, ParseNumbers) = default;
};
constexpr ParseNumbers NumbersAfter(const WordRecord& record) {
    if (record.eop) return {record.paragraph + 1, 1};
    if (record.eos) return {record.paragraph, record.sentence + 1};
    return {record.paragraph, record.sentence};
}

/// The numbers own, counted in a piece of a text whose numbering starts again at {1, 1}, in the
/// numbering of the whole text, the piece starting where start is in force: the piece's first
/// paragraph goes on with start's, the paragraphs after it are numbered on from there.
constexpr ParseNumbers CarriedOn(ParseNumbers start, ParseNumbers own) {
    return own.paragraph == 1 ? ParseNumbers{start.paragraph, own.sentence + start.sentence - 1}
                              : ParseNumbers{own.paragraph + start.paragraph - 1, own.sentence};
}

/// Appends Delims, the run without its CR and LF bytes, to out.
void AppendDelims(std::string& out, std::string_view run);

/// Whether the report shows the run: whether it holds a byte above 32 (Delims trimmed of bytes
/// up to 32 at both ends is not empty; CR and LF are such bytes, so the run itself tells).
bool ShowsDelims(std::string_view run);

}  // namespace clausemill
