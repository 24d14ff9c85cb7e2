#pragma once
// A regular file read in pieces that parse alone, each read by the thread that parses it: no
// thread reads for the others. Piece k is meant to start at k x pieceBytes; it really starts at
// the first cut at or after that offset, and ends where piece k + 1 starts, so the thread of
// each piece finds both of its ends itself, from the bytes alone, and the pieces joined are the
// file's text exactly.
//
// A cut is a word byte after a delimiter run that holds a cut byte: an ASCII delimiter byte no
// abbreviation entry holds (see the parallel report). ASCII reads the same in every encoding
// the pieces are decoded in (UTF-8, Windows-1252), so a cut in the bytes is a cut in the text,
// no UTF-8 sequence spans two pieces, and a lone line break never waits on the next piece.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/text_decoder.h"

namespace clausemill {

/// Raised when a file turns out not to be as it was when its reading began: shorter than its
/// size said, or with another size, time or inode when it is looked at again.
class FileChangedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What tells a file's content apart from what it was: its inode, size, modification and
/// change times.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
/// The identity of an open file, or of the file a path names; nullopt when it cannot be told
/// (errno is set).
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityAt(const std::string& path);

/// The bytes [begin, end) of fd, all of them: FileChangedError when the file ends before end,
/// std::system_error (its message beginning with failure) when a read fails.
std::string ReadFileRange(int fd, std::uint64_t begin, std::uint64_t end,
                          const std::string& failure);

class FilePieces {
public:
    /// The file's bytes [begin, end) on fd, the first markLength of them a byte-order mark that
    /// is not text. cutBytes: the delimiter bytes no entry holds (only the ASCII ones are used).
    /// failure begins the message of the std::system_error a failed read throws.
    FilePieces(int fd, std::uint64_t begin, std::uint64_t end, std::size_t markLength,
               const std::array<bool, 256>& cutBytes, std::size_t pieceBytes,
               std::size_t longestPiece, std::string failure);

    /// The pieces the file is meant to be cut into; some may turn out empty.
    std::size_t Count() const { return count_; }

    struct Piece {
        std::uint64_t from = 0;  // the piece's bytes in the file: [from, to)
        std::uint64_t to = 0;
        std::string_view bytes;  // the same, in the buffer given to Read
        bool endsText = false;   // it ends at the file's end or at a NUL
        std::optional<std::uint64_t> nulOffset;  // the NUL the text ends at
        Utf8Verdict verdict = Utf8Verdict::Ascii;
        std::size_t loneLineBreaks = 0;  // line breaks of its bytes that are not CR LF
    };

    /// Reads piece index (from any thread) into buffer, which it reuses. Throws
    /// std::system_error when a read fails, FileChangedError when the file ends before end.
    /// A piece that cannot be cut within longestPiece bytes ends after them (see TooLong).
    Piece Read(std::size_t index, std::string& buffer) const;

    /// Whether the piece could not be cut within the longest piece: the text cannot be parsed.
    bool TooLong(const Piece& piece) const { return piece.to - piece.from > longestPiece_; }

    /// The piece's text as the parse reads it, decoded in encoding (Utf8 or Windows1252) with CR
    /// LF line breaks: a view of piece.bytes when they need no change, else of scratch. widened
    /// gets the offsets of the widened breaks from the piece's start; firstReplaced the offset
    /// in the file of its first byte read as U+FFFD.
    static std::string_view Decode(const Piece& piece, TextEncoding encoding, std::string& scratch,
                                   std::vector<std::int64_t>& widened,
                                   std::optional<std::uint64_t>& firstReplaced);

private:
    class Window;
    std::uint64_t startOf(std::size_t index) const;

    int fd_;
    std::uint64_t begin_;
    std::uint64_t end_;
    std::size_t markLength_;
    std::array<std::uint8_t, 256> kinds_{};  // word bytes and cut bytes, for the cut search
    std::size_t pieceBytes_;
    std::size_t longestPiece_;
    std::string failure_;
    std::size_t count_;
};

}  // namespace clausemill
