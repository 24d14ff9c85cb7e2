#pragma once
// The one decoder: how every loader turns an input's bytes into the UTF-8 text the parse reads.
// The window's loader, the abbreviation files, the command line (files in parallel pieces,
// pipes as they come) and the Python module all decode through it, so one set of rules holds:
// the text ends at the first NUL; a UTF-8 byte-order mark is dropped; UTF-16 with a byte-order
// mark (either order) is decoded; otherwise the text is UTF-8 when all of it is strictly valid
// UTF-8, else Windows-1252; and, for the parse, every line break (CR LF, a lone CR, a lone LF)
// is written as CR LF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

/// How an input's bytes are read. Auto is the rule above; the others are chosen by the user
/// (the command line's --encoding). In UTF-8 chosen so, a byte that is not part of a
/// well-formed sequence becomes U+FFFD; the mark of the chosen encoding, if the input begins
/// with it, is dropped.
enum class TextEncoding { Auto, Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

/// The names of the encodings, in the order of TextEncoding, as --encoding takes them.
inline constexpr std::array<std::string_view, 5> TextEncodingNames = {
    "auto", "utf-8", "windows-1252", "utf-16le", "utf-16be"};
std::optional<TextEncoding> TextEncodingNamed(std::string_view name);

/// The byte-order mark at the start of an input: the encoding it names and its length. A head
/// too short to tell (fewer than 3 bytes that could still begin the UTF-8 mark) gives none.
struct ByteOrderMark {
    TextEncoding encoding = TextEncoding::Auto;  // Auto: no mark
    std::size_t length = 0;
};
ByteOrderMark ByteOrderMarkOf(std::string_view head);

/// What bytes are as UTF-8: all ASCII, valid UTF-8 with other characters, or not UTF-8.
enum class Utf8Verdict { Ascii, Utf8, Invalid };

/// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF) over bytes
/// given a stretch at a time, so a sequence may be split between stretches. Runs of ASCII are
/// skipped 16 bytes at a time.
class Utf8Check {
public:
    /// Checks the next bytes; returns false from the first byte that cannot be UTF-8 on.
    bool Feed(std::string_view bytes);
    /// The verdict on all bytes fed, as if the input ended here (a sequence cut short is not
    /// UTF-8).
    Utf8Verdict Verdict() const;
    /// Whether the bytes so far may still be the start of valid UTF-8.
    bool Possible() const { return !invalid_; }
    /// Bytes fed before the first one that cannot be UTF-8 (all fed bytes while Possible()).
    std::uint64_t ValidBytes() const { return invalid_ ? firstInvalid_ : fed_; }

private:
    std::uint64_t fed_ = 0;
    std::uint64_t firstInvalid_ = 0;
    bool invalid_ = false;
    bool nonAscii_ = false;
    unsigned char pending_[4] = {};  // a sequence begun at the end of the last stretch
    std::size_t pendingCount_ = 0;
};

/// The verdict on a whole stretch of bytes.
Utf8Verdict Utf8VerdictOf(std::string_view bytes);

/// Turns line breaks into CR LF as text goes by in stretches, and notes where a break was a
/// lone LF or CR: the offset (from the first byte this writer wrote) of the CR LF that stands
/// for it. A CR at the end of a stretch waits for the next, which may begin with its LF.
class CrLfWriter {
public:
    void Put(std::string_view text, std::string& out, std::vector<std::int64_t>* widened);
    /// The input's end: a CR still waiting is a lone one.
    void Finish(std::string& out, std::vector<std::int64_t>* widened);
    /// Counts text the caller put in place itself, which holds only CR LF line breaks and does
    /// not end in CR; only while no CR waits.
    void Passed(std::size_t bytes) { written_ += static_cast<std::int64_t>(bytes); }
    bool Waiting() const { return pendingCr_; }
    std::int64_t Written() const { return written_; }

private:
    void putWidened(std::string& out, std::vector<std::int64_t>* widened);
    bool pendingCr_ = false;
    std::int64_t written_ = 0;
};

/// Decodes an input in a known encoding (not Auto) as its bytes come, after the byte-order mark
/// (the caller takes it off, and gives the offset of the first byte fed). The text ends at the
/// first NUL byte (a NUL unit in UTF-16); bytes after it are not looked at.
class TextDecoder {
public:
    /// crLfBreaks: line breaks written as CR LF, the widened ones noted (see CrLfWriter), going
    /// on from lineBreaks (a reader that wrote the text before the decoder's first byte).
    TextDecoder(TextEncoding encoding, bool crLfBreaks, std::uint64_t offset = 0,
                CrLfWriter lineBreaks = {});

    /// Decodes the next bytes, appending UTF-8 to out. Returns false once the text has ended.
    bool Feed(std::string_view bytes, std::string& out, std::vector<std::int64_t>* widened);
    /// The input's end: what is cut short (an odd byte, a lone high surrogate, a UTF-8 sequence
    /// begun) becomes U+FFFD, and a CR still waiting a lone line break.
    void Finish(std::string& out, std::vector<std::int64_t>* widened);

    bool Ended() const { return ended_; }
    /// The offset in the input of the NUL that ended the text.
    std::optional<std::uint64_t> NulOffset() const { return nulOffset_; }
    /// UTF-8 only: the offset of the first byte read as U+FFFD.
    std::optional<std::uint64_t> FirstReplaced() const { return firstReplaced_; }

private:
    void decodeUtf8(std::string_view bytes, std::string& decoded);
    void decodeUtf16(std::string_view bytes, std::string& decoded);
    void takeUnit(char32_t unit, std::uint64_t at, std::string& decoded);
    void replaced(std::uint64_t at);
    void put(std::string_view text, std::string& out, std::vector<std::int64_t>* widened);
    void flushScratch(std::string& out, std::vector<std::int64_t>* widened);

    TextEncoding encoding_;
    bool crLfBreaks_;
    std::uint64_t offset_;  // of the next byte fed
    bool ended_ = false;
    std::optional<std::uint64_t> nulOffset_;
    std::optional<std::uint64_t> firstReplaced_;
    CrLfWriter lineBreaks_;
    std::string scratch_;
    // A UTF-8 sequence begun at the end of the last stretch, with its offset.
    std::string pendingUtf8_;
    std::uint64_t pendingAt_ = 0;
    // UTF-16: an odd byte at the end of the last stretch, a high surrogate waiting for its pair.
    int oddByte_ = -1;
    char32_t pendingHigh_ = 0;
};

/// An input decoded whole.
struct DecodedText {
    std::string text;                         // UTF-8
    std::vector<std::int64_t> widenedBreaks;  // with crLfBreaks: see CrLfWriter
    TextEncoding encoding = TextEncoding::Utf8;  // the one used, never Auto
    /// The offset of the NUL (byte, or UTF-16 unit) the text ended at, when it did.
    std::optional<std::uint64_t> nulOffset;
    /// Bytes of the input; for a file read only up to its text's end, the file's size.
    std::uint64_t inputBytes = 0;
    /// In UTF-8 chosen by the caller: the offset of the first byte read as U+FFFD.
    std::optional<std::uint64_t> firstReplaced;
};

struct DecodeOptions {
    TextEncoding encoding = TextEncoding::Auto;
    bool crLfBreaks = false;  // line breaks written as CR LF, the widened ones noted
};

/// How DecodeText reads bytes: the encoding (never Auto) and the length of the mark it drops.
struct TextReading {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markLength = 0;
};
TextReading ChooseReading(std::string_view bytes, TextEncoding asked = TextEncoding::Auto);

/// Decodes a whole input.
DecodedText DecodeText(std::string_view bytes, DecodeOptions options = {});
/// The same for bytes the caller gives up: UTF-8 that needs no change, the common case, is
/// kept in place instead of copied (for a book, a copy of the whole text and its page faults).
DecodedText DecodeText(std::string&& bytes, DecodeOptions options = {});

/// Where the text of an input that begins with bytes ends, read in auto: at the first NUL byte,
/// or with a UTF-16 byte-order mark at the first NUL unit; nullopt when that lies beyond
/// bytes. The search starts at from, all before it having been searched already (a reader
/// that appends to bytes asks again after each read).
std::optional<std::size_t> FindTextEnd(std::string_view bytes, std::size_t from = 0);

/// DecodeText(bytes).text: the decoding every loader applies, line breaks as they are.
std::string DecodeTextBytes(std::string_view bytes);

/// Writes every line break (CR LF, a lone CR, a lone LF) as CR LF; LF CR is two line breaks.
/// No line break is added at the end.
std::string NormalizeLineBreaks(std::string_view text);

/// Where NormalizeLineBreaks(text) widens a line break: the offsets in its result of the CR LF
/// pairs that stand for one character of text (a lone LF or a lone CR), ascending. With them a
/// position in the parsed text maps back to the text as decoded.
std::vector<std::int64_t> WidenedLineBreaks(std::string_view text);

/// The number of line breaks in text that are not CR LF already (0: the text is as the parse
/// reads it).
std::size_t CountLoneLineBreaks(std::string_view text);

/// What bytes hold, for a reader that must know both: their verdict on UTF-8 and how many of
/// their line breaks are not CR LF. One pass where the bytes are all ASCII, as in most texts.
struct ByteCensus {
    Utf8Verdict verdict = Utf8Verdict::Ascii;
    std::size_t loneLineBreaks = 0;
};
ByteCensus CensusOf(std::string_view bytes);

}  // namespace clausemill
