#pragma once
// The renderings of a book-sized text, made with several threads: the text is cut into pieces
// where a cut cannot change the parse, each piece is scanned into parse records on its own,
// the records get the paragraph and sentence numbers of the whole text, and the pieces are
// rendered side by side and written in order. The result is byte for byte that of one parse of
// the whole text. A regular file is read by the threads themselves, each its own pieces; a
// text read from a stream is cut as it comes, so memory holds only the pieces in flight,
// whatever the text's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "parsing/text_decoder.h"
#include "report/rendering.h"

namespace clausemill {

class AbbreviationList;
class TextStream;

struct ParallelReportOptions {
    /// Pieces are at least this long where the text allows; a shorter text is one piece.
    std::size_t pieceBytes = std::size_t{512} << 10;
    /// Threads at once; 0 takes the cores this process may use, for a file at most one a MiB,
    /// and one thread for an input too small for more to pay; 1 parses on this thread.
    unsigned threads = 0;
    /// The longest piece a parse can take (its scan position is 32-bit); tests make it small.
    std::size_t longestPiece = 0x7FFF'FFFF;
    /// With threads 0: an input of fewer bytes is parsed on this thread.
    std::size_t smallInput = std::size_t{2} << 20;
    /// Told once, on the writing thread, where the first byte read as U+FFFD is (a byte that
    /// is not UTF-8 where UTF-8 was chosen), as the output reaches it.
    std::function<void(std::uint64_t offset)> replacedByte = {};
    /// For tests: called on a file piece's thread once the piece is read, with its number.
    std::function<void(std::size_t piece)> pieceRead = {};
};

/// Raised when a stretch of the text that cannot be cut is longer than a parse can take.
class TextTooLongError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Renders text with rendering to sink, as RenderText does, and returns the summary.
///
/// Where a piece may start: at a word byte after a delimiter run that holds a byte no list
/// entry holds (for entries read from a file, a CR or an LF: every line start qualifies). The
/// scanner keeps no state but the position, the word before the cut ends its run exactly
/// there, and no entry can match across that byte. So each piece's words, delimiters and
/// sentence and paragraph ends are those of the whole text; only the numbering restarts, and
/// is carried on from the pieces before. Throws TextTooLongError for a stretch without such a
/// cut that is longer than options.longestPiece.
ParseSummary WriteParallelRendering(std::string_view text, const AbbreviationList& abbreviations,
                                    Rendering& rendering,
                                    std::span<const std::int64_t> widenedBreaks,
                                    const OutputSink& sink, ParallelReportOptions options = {});

/// The same for a text read from stream as it is rendered. Whenever the stream has nothing
/// more at hand, what can be rendered of what it gave so far is written before it is read on.
ParseSummary WriteStreamedRendering(TextStream& stream, const AbbreviationList& abbreviations,
                                    Rendering& rendering, const OutputSink& sink,
                                    ParallelReportOptions options = {});

/// A regular file, read by the threads in pieces (parsing/file_pieces.h), and so read once.
struct FileToRead {
    int fd = -1;
    std::uint64_t begin = 0;  // the offset its text is read from
    std::uint64_t end = 0;    // its size
    std::size_t markLength = 0;  // of a byte-order mark at begin, not text
    TextEncoding encoding = TextEncoding::Auto;  // not UTF-16
    std::string failure;  // begins the message of a failed read
    /// Whether the file is still as it was when its reading began. Asked before each piece's
    /// output is written and before the end is, so a report is never written from a changed
    /// file: the output then stops, and FileChangedError is thrown.
    std::function<bool()> unchanged;
};

/// The regular file open at fd, of size bytes, to be read from where fd stands: its
/// byte-order mark (in auto only a UTF-8 mark is left for this reading; a chosen encoding drops
/// its own) and what tells it unchanged (for a file given by path, also whether another file
/// took that name). Nothing when it is to be read as a stream instead: a UTF-16 mark in auto.
/// Throws std::system_error, with failure, when the file's identity cannot be taken.
std::optional<FileToRead> RegularFileToRead(int fd, std::uint64_t size, TextEncoding encoding,
                                            const std::string& failure,
                                            const std::optional<std::string>& path = std::nullopt);

struct FileRendering {
    ParseSummary summary;
    std::optional<std::uint64_t> nulOffset;  // where the text ended at a NUL
};

/// Renders the file's text as WriteParallelRendering renders a text. In auto the encoding is
/// settled by all the pieces: each checks its bytes, and the output of a piece that holds
/// other bytes than ASCII waits until the rest of the file has been checked (and is read
/// again, then, in Windows-1252, if some byte is not UTF-8).
FileRendering WriteFileRendering(const FileToRead& file, const AbbreviationList& abbreviations,
                                 Rendering& rendering, const OutputSink& sink,
                                 ParallelReportOptions options = {});

}  // namespace clausemill
