#include "parsing/file_pieces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <system_error>

#include "parsing/char_classes.h"

namespace clausemill {

namespace {

FileIdentity identityIn(const struct stat& status) {
    auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                        nanoseconds(status.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return identityIn(status);
}

std::optional<FileIdentity> IdentityAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identityIn(status);
}

namespace {

// Reads count bytes at offset into out.
void readFully(int fd, char* out, std::size_t count, std::uint64_t offset,
               const std::string& failure) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            throw FileChangedError("the file ended before its size");
        } else if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), failure);
        }
    }
}

// What a byte is to the cut search. A NUL ends the text, and so every search.
enum ByteKind : std::uint8_t { Other = 0, Word = 1, Cut = 2, Nul = 4 };

}  // namespace

/// The file's bytes from a start on, read into the caller's buffer as far as a search needs
/// them. What lies before a search's start may be let go, so a search over a long stretch
/// holds only the bytes it still needs.
class FilePieces::Window {
public:
    Window(const FilePieces& file, std::string& buffer, std::uint64_t start)
        : file_(file), buffer_(buffer), start_(start) {
        buffer_.clear();
    }

    /// The first offset in [from, limit) whose byte is of a kind in kinds, or limit. With
    /// keep false, the bytes before the one found are let go as the search passes them.
    std::uint64_t find(std::uint64_t from, std::uint64_t limit, std::uint8_t kinds, bool keep) {
        std::uint64_t at = from;
        while (at < limit) {
            if (at >= loadedEnd()) {
                if (!keep) dropBefore(at);
                load(std::min(limit, loadedEnd() + nextRead()));
            }
            const std::uint64_t stop = std::min(limit, loadedEnd());
            const char* p = buffer_.data() + (at - start_);
            for (; at < stop; ++at, ++p) {
                if (kinds & file_.kinds_[static_cast<unsigned char>(*p)]) return at;
            }
        }
        return limit;
    }

    /// Makes the bytes up to upto (at most the file's end) readable.
    void load(std::uint64_t upto) {
        upto = std::min(upto, file_.end_);
        if (upto <= loadedEnd()) return;
        const std::size_t old = buffer_.size();
        const auto count = static_cast<std::size_t>(upto - loadedEnd());
        const std::uint64_t offset = loadedEnd();
#ifdef __cpp_lib_string_resize_and_overwrite
        // Read straight into the string, without first filling it with zeros; a failed read
        // leaves it as it was.
        buffer_.resize_and_overwrite(old + count, [&](char* data, std::size_t) {
            try {
                readFully(file_.fd_, data + old, count, offset, file_.failure_);
            } catch (...) {
                failure_ = std::current_exception();
                return old;
            }
            return old + count;
        });
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
#else
        buffer_.resize(old + count);
        readFully(file_.fd_, buffer_.data() + old, count, offset, file_.failure_);
#endif
    }

    std::string_view bytes(std::uint64_t from, std::uint64_t to) const {
        return std::string_view(buffer_).substr(static_cast<std::size_t>(from - start_),
                                                static_cast<std::size_t>(to - from));
    }
    std::uint8_t kindAt(std::uint64_t at) const {
        const auto offset = static_cast<std::size_t>(at - start_);
        return file_.kinds_[static_cast<unsigned char>(buffer_[offset])];
    }

private:
    std::uint64_t loadedEnd() const { return start_ + buffer_.size(); }
    // Reads grow as a search goes on: a line's worth first, then more each time.
    std::size_t nextRead() {
        const std::size_t size =
            reads_ < 8 ? std::size_t{64} << 10 << reads_ : std::size_t{16} << 20;
        ++reads_;
        return size;
    }
    void dropBefore(std::uint64_t offset) {
        const auto drop = static_cast<std::size_t>(std::min(offset, loadedEnd()) - start_);
        buffer_.erase(0, drop);
        start_ += drop;
    }

    const FilePieces& file_;
    std::string& buffer_;
    std::uint64_t start_;  // the file offset of buffer_[0]
    std::exception_ptr failure_;  // of a read into the string
    unsigned reads_ = 0;
};

std::string ReadFileRange(int fd, std::uint64_t begin, std::uint64_t end,
                          const std::string& failure) {
    std::string bytes(static_cast<std::size_t>(end > begin ? end - begin : 0), '\0');
    readFully(fd, bytes.data(), bytes.size(), begin, failure);
    return bytes;
}

FilePieces::FilePieces(int fd, std::uint64_t begin, std::uint64_t end, std::size_t markLength,
                       const std::array<bool, 256>& cutBytes, std::size_t pieceBytes,
                       std::size_t longestPiece, std::string failure)
    : fd_(fd), begin_(begin), end_(std::max(begin, end)), markLength_(markLength),
      // A piece holds its share and the stretch up to the next cut: half the longest piece at
      // most, so a text whose stretches all fit is never refused for its pieces' size.
      pieceBytes_(std::clamp<std::size_t>(pieceBytes, 1,
                                          std::max<std::size_t>(longestPiece / 2, 1))),
      longestPiece_(longestPiece), failure_(std::move(failure)) {
    kinds_[0] = Nul;
    for (int b = 1; b < 256; ++b) {
        if (WordChars[b]) kinds_[b] = Word;
        // Only ASCII: a byte of 128 or more is part of a character that may decode otherwise.
        else if (b > 0 && b < 0x80 && cutBytes[b]) kinds_[b] = Cut;
    }
    const std::uint64_t size = end_ - begin_;
    count_ = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, (size + pieceBytes_ - 1) / pieceBytes_));
}

std::uint64_t FilePieces::startOf(std::size_t index) const {
    return std::max(begin_ + static_cast<std::uint64_t>(index) * pieceBytes_, begin_ + markLength_);
}

FilePieces::Piece FilePieces::Read(std::size_t index, std::string& buffer) const {
    const std::uint64_t start = std::min(startOf(index), end_);
    const std::uint64_t next = index + 1 < count_ ? std::min(startOf(index + 1), end_) : end_;
    Window window(*this, buffer, start);
    Piece piece;
    auto empty = [&] {
        piece.from = piece.to = next;
        piece.endsText = next == end_;
        return piece;
    };

    // The start: the first cut at or after start, the word byte after a run's first cut byte.
    // A NUL on the way ends the text in the piece before: this one lies past it.
    std::uint64_t from = start;
    if (index > 0) {
        window.load(next);
        const std::uint64_t cut = window.find(start, next, Cut | Nul, true);
        if (cut == next || window.kindAt(cut) == Nul) return empty();
        from = window.find(cut + 1, next, Word | Nul, true);
        if (from == next) {
            // The run goes on past next: the piece starts at its word, unless another cut byte
            // comes first, which makes the cut after next the same word.
            from = window.find(next, end_, Word | Cut | Nul, false);
            if (from == end_ || window.kindAt(from) != Word) return empty();
        } else if (window.kindAt(from) == Nul) {
            return empty();
        }
    }

    // The end: the first NUL, or the cut after next, found the same way by the piece after
    // this one.
    const std::uint64_t loaded = std::max(from, next);
    window.load(loaded);
    std::uint64_t to = end_;
    bool atNul = false;
    if (const std::size_t nul = window.bytes(from, loaded).find('\0');
        nul != std::string_view::npos) {
        to = from + nul;
        atNul = true;
    } else if (next < end_) {
        const std::uint64_t limit =
            std::min(end_, from + static_cast<std::uint64_t>(longestPiece_) + 1);
        to = window.find(loaded, limit, Cut | Nul, true);
        if (to < limit && window.kindAt(to) == Cut) {
            to = window.find(to + 1, limit, Word | Nul, true);
        }
        atNul = to < limit && window.kindAt(to) == Nul;
    }
    window.load(to);
    piece.bytes = window.bytes(from, to);
    piece.from = from;
    piece.to = to;
    if (atNul) piece.nulOffset = to;
    piece.endsText = piece.nulOffset || piece.to == end_;
    const ByteCensus census = CensusOf(piece.bytes);
    piece.verdict = census.verdict;
    piece.loneLineBreaks = census.loneLineBreaks;
    return piece;
}

std::string_view FilePieces::Decode(const Piece& piece, TextEncoding encoding,
                                    std::string& scratch, std::vector<std::int64_t>& widened,
                                    std::optional<std::uint64_t>& firstReplaced) {
    widened.clear();
    firstReplaced.reset();
    scratch.clear();
    const bool asItStands = piece.verdict == Utf8Verdict::Ascii ||
                            (encoding == TextEncoding::Utf8 && piece.verdict == Utf8Verdict::Utf8);
    if (asItStands) {
        if (piece.loneLineBreaks == 0) return piece.bytes;
        CrLfWriter lineBreaks;
        lineBreaks.Put(piece.bytes, scratch, &widened);
        lineBreaks.Finish(scratch, &widened);
        return scratch;
    }
    TextDecoder decoder(encoding, true, piece.from);
    decoder.Feed(piece.bytes, scratch, &widened);
    decoder.Finish(scratch, &widened);
    firstReplaced = decoder.FirstReplaced();
    return scratch;
}

}  // namespace clausemill
