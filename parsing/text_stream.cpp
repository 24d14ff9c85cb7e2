#include "parsing/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parsing/byte_masks.h"
#include "parsing/text_file.h"
#include "parsing/utf8.h"

namespace clausemill {

namespace {

// ---- where the bytes come from

class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Up to size bytes into out; 0 at the end.
    virtual std::size_t read(char* out, std::size_t size) = 0;
};

/// A descriptor, read to its end; closed with the source when owned.
class DescriptorSource : public ByteSource {
public:
    DescriptorSource(int fd, bool owned, std::string failure)
        : fd_(fd), owned_(owned), failure_(std::move(failure)) {}
    ~DescriptorSource() override {
        if (owned_) ::close(fd_);
    }
    std::size_t read(char* out, std::size_t size) override {
        while (true) {
            const ssize_t got = ::read(fd_, out, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), failure_);
            }
        }
    }
    /// Reads until size bytes or the end.
    std::size_t readFully(char* out, std::size_t size) {
        std::size_t total = 0;
        while (total < size) {
            const std::size_t got = read(out + total, size - total);
            if (got == 0) break;
            total += got;
        }
        return total;
    }
    int fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
    std::string failure_;  // what a failed read says first
};

/// Bytes held in memory, handed out from an offset.
class MemorySource : public ByteSource {
public:
    MemorySource(std::string bytes, std::size_t from) : bytes_(std::move(bytes)), at_(from) {}
    std::size_t read(char* out, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t at_;
};

// ---- whether the bytes are UTF-8

/// Well-formed UTF-8 by the states of a byte-at-a-time automaton, so a sequence may be split
/// between blocks; runs of ASCII, nearly all of an English text, are skipped 16 bytes at a
/// time.
class Utf8Check {
public:
    void feed(std::string_view bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::size_t i = 0;
        while (i < n && state_ != Reject) {
            if (state_ == Accept) i = skipAscii(p, i, n);
            if (i == n) break;
            state_ = step(state_, p[i++]);
        }
    }
    /// Whether the bytes so far can still begin valid UTF-8.
    bool possible() const { return state_ != Reject; }
    /// Whether the bytes fed, all of them, are valid UTF-8.
    bool valid() const { return state_ == Accept; }

private:
    enum State : std::uint8_t { Accept, Need1, Need2, Need3, AfterE0, AfterED, AfterF0, AfterF4, Reject };

    static State step(State state, unsigned char b) {
        const bool continuation = b >= 0x80 && b <= 0xBF;
        switch (state) {
        case Accept:
            if (b < 0x80) return Accept;
            if (b >= 0xC2 && b <= 0xDF) return Need1;
            if (b == 0xE0) return AfterE0;
            if (b == 0xED) return AfterED;
            if (b >= 0xE1 && b <= 0xEF) return Need2;
            if (b == 0xF0) return AfterF0;
            if (b >= 0xF1 && b <= 0xF3) return Need3;
            if (b == 0xF4) return AfterF4;
            return Reject;
        case Need1: return continuation ? Accept : Reject;
        case Need2: return continuation ? Need1 : Reject;
        case Need3: return continuation ? Need2 : Reject;
        case AfterE0: return b >= 0xA0 && b <= 0xBF ? Need1 : Reject;   // no overlong forms
        case AfterED: return b >= 0x80 && b <= 0x9F ? Need1 : Reject;   // no surrogates
        case AfterF0: return b >= 0x90 && b <= 0xBF ? Need2 : Reject;   // no overlong forms
        case AfterF4: return b >= 0x80 && b <= 0x8F ? Need2 : Reject;   // nothing past U+10FFFF
        case Reject: return Reject;
        }
        return Reject;
    }

    static std::size_t skipAscii(const unsigned char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
        while (n - i >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const int high = _mm_movemask_epi8(chunk);
            if (high != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
            i += 16;
        }
#endif
        while (i < n && p[i] < 0x80) ++i;
        return i;
    }

    State state_ = Accept;
};

// ---- decoding

enum class Encoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their value as C1 controls.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};


/// The first CR or LF at or after from, or the end.
std::size_t nextLineBreakByte(std::string_view text, std::size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = from;
#if defined(__SSE2__)
    while (text.size() - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const std::uint32_t breaks = byte_masks::LineBreakMask(chunk);
        if (breaks != 0) return i + static_cast<std::size_t>(__builtin_ctz(breaks));
        i += 16;
    }
#endif
    while (i < text.size() && p[i] != '\r' && p[i] != '\n') ++i;
    return i;
}

/// Turns decoded UTF-8 into the parsed text, a piece at a time: every line break as CR LF,
/// and where a break was a lone LF or CR, its offset noted. A CR at a piece's end waits for
/// the next piece, which may begin with its LF.
class LineBreaks {
public:
    void feed(std::string_view decoded, std::string& text, std::vector<std::int64_t>& widened) {
        std::size_t at = 0;
        if (pendingCr_ && !decoded.empty()) {
            pendingCr_ = false;
            if (decoded[0] == '\n') {
                put("\r\n", text);
                at = 1;
            } else {
                putWidened(text, widened);
            }
        }
        // A CR LF is kept as it is, so text goes over in stretches that end only at a lone
        // break (or the piece's end): one copy a block for a text with CR LF breaks.
        std::size_t from = at;
        while (at < decoded.size()) {
            const std::size_t brk = nextLineBreakByte(decoded, at);
            if (brk == decoded.size()) break;
            if (decoded[brk] == '\r') {
                if (brk + 1 == decoded.size()) {
                    put(decoded.substr(from, brk - from), text);
                    pendingCr_ = true;
                    return;
                }
                if (decoded[brk + 1] == '\n') {
                    at = brk + 2;
                    continue;
                }
            }
            put(decoded.substr(from, brk - from), text);
            putWidened(text, widened);  // a lone CR, or an LF not after a CR
            at = from = brk + 1;
        }
        put(decoded.substr(from), text);
    }

    void finish(std::string& text, std::vector<std::int64_t>& widened) {
        if (pendingCr_) putWidened(text, widened);
        pendingCr_ = false;
    }

private:
    void put(std::string_view bytes, std::string& text) {
        text.append(bytes);
        written_ += static_cast<std::int64_t>(bytes.size());
    }
    void putWidened(std::string& text, std::vector<std::int64_t>& widened) {
        widened.push_back(written_);
        put("\r\n", text);
    }

    bool pendingCr_ = false;
    std::int64_t written_ = 0;
};

/// Decodes blocks of the input's bytes (after the byte-order mark) into UTF-8 up to the text's
/// end: the first NUL byte, or NUL unit in UTF-16.
class Decoder {
public:
    explicit Decoder(Encoding encoding) : encoding_(encoding) {}

    bool ended() const { return ended_; }

    /// For UTF-8, the text in bytes as it stands (cut at a NUL): nothing to copy. Windows-1252
    /// and UTF-16 give nullopt; feed decodes those.
    std::optional<std::string_view> asItStands(std::string_view bytes) {
        if (encoding_ != Encoding::Utf8) return std::nullopt;
        if (ended_) return std::string_view();
        if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
            bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
            ended_ = true;
        }
        return bytes;
    }

    /// Decodes bytes, appending UTF-8 to out.
    void feed(std::string_view bytes, std::string& out) {
        if (ended_) return;
        if (encoding_ == Encoding::Utf8 || encoding_ == Encoding::Windows1252) {
            if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
                bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
                ended_ = true;
            }
            if (encoding_ == Encoding::Utf8) {
                out.append(bytes);
            } else {
                for (const char c : bytes) {
                    const auto b = static_cast<unsigned char>(c);
                    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
                }
            }
            return;
        }
        feedUtf16(bytes, out);
    }

    /// What the input's end leaves: an odd byte or an unpaired high surrogate.
    void finish(std::string& out) {
        if (ended_) return;
        if (pendingHigh_ != 0) AppendUtf8(out, kReplacement);
        if (oddByte_ >= 0) AppendUtf8(out, kReplacement);
        pendingHigh_ = 0;
        oddByte_ = -1;
        ended_ = true;
    }

private:
    void feedUtf16(std::string_view bytes, std::string& out) {
        const bool big = encoding_ == Encoding::Utf16BigEndian;
        std::size_t i = 0;
        auto unitFrom = [big](unsigned first, unsigned second) -> char32_t {
            return big ? (first << 8) | second : (second << 8) | first;
        };
        while (!ended_ && i < bytes.size()) {
            char32_t unit;
            if (oddByte_ >= 0) {
                unit = unitFrom(static_cast<unsigned>(oddByte_), static_cast<unsigned char>(bytes[i]));
                oddByte_ = -1;
                i += 1;
            } else if (i + 1 < bytes.size()) {
                unit = unitFrom(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
                i += 2;
            } else {
                oddByte_ = static_cast<unsigned char>(bytes[i]);
                break;
            }
            takeUnit(unit, out);
        }
    }

    void takeUnit(char32_t unit, std::string& out) {
        if (pendingHigh_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh_ = 0;
                return;
            }
            AppendUtf8(out, kReplacement);
            pendingHigh_ = 0;
        }
        if (unit == 0) {
            ended_ = true;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            pendingHigh_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }

    Encoding encoding_;
    bool ended_ = false;
    int oddByte_ = -1;
    char32_t pendingHigh_ = 0;
};

// ---- the stream

class DecodingStream : public TextStream {
public:
    DecodingStream(std::unique_ptr<ByteSource> source, Encoding encoding, std::string head,
                   LineBreaks lineBreaks = {})
        : source_(std::move(source)), decoder_(encoding), lineBreaks_(lineBreaks),
          head_(std::move(head)) {}

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        const std::size_t before = text.size();
        while (text.size() == before && !finished_) {
            decoded_.clear();
            std::string_view bytes;
            if (!head_.empty()) {
                buffer_ = std::move(head_);
                head_ = std::string();
                bytes = buffer_;
            } else {
                buffer_.resize(blockBytes_);
                const std::size_t got = decoder_.ended() ? 0 : source_->read(buffer_.data(), buffer_.size());
                if (got == 0) {
                    decoder_.finish(decoded_);
                    lineBreaks_.feed(decoded_, text, widened);
                    lineBreaks_.finish(text, widened);
                    finished_ = true;
                    break;
                }
                bytes = std::string_view(buffer_.data(), got);
            }
            if (const std::optional<std::string_view> utf8 = decoder_.asItStands(bytes)) {
                lineBreaks_.feed(*utf8, text, widened);
            } else {
                decoder_.feed(bytes, decoded_);
                lineBreaks_.feed(decoded_, text, widened);
            }
        }
        return text.size() > before;
    }

private:
    std::unique_ptr<ByteSource> source_;
    Decoder decoder_;
    LineBreaks lineBreaks_;
    std::string head_;  // bytes read while the encoding was settled, still to be decoded
    std::string buffer_;
    std::string decoded_;
    bool finished_ = false;
};

/// Feeds a text's bytes (not UTF-16) to the check up to its end, the first NUL; returns
/// whether the end was met within bytes.
bool checkUpToNul(std::string_view bytes, Utf8Check& check) {
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    if (nul) bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    check.feed(bytes);
    return nul != nullptr;
}

/// One source after the other.
class ChainSource : public ByteSource {
public:
    ChainSource(std::unique_ptr<ByteSource> first, std::unique_ptr<ByteSource> second)
        : first_(std::move(first)), second_(std::move(second)) {}
    std::size_t read(char* out, std::size_t size) override {
        if (first_) {
            if (const std::size_t got = first_->read(out, size)) return got;
            first_.reset();
        }
        return second_->read(out, size);
    }

private:
    std::unique_ptr<ByteSource> first_;
    std::unique_ptr<ByteSource> second_;
};

int openSpillFile();
void writeAll(int fd, std::string_view bytes);

/// Bytes kept while the encoding is unsettled: in memory up to a limit, beyond it in an
/// unlinked temporary file.
class Spill {
public:
    explicit Spill(std::size_t memoryLimit) : limit_(memoryLimit) {}
    void append(std::string_view bytes) {
        if (fd_ < 0 && memory_.size() + bytes.size() <= limit_) {
            memory_.append(bytes);
            return;
        }
        if (fd_ < 0) {
            fd_ = openSpillFile();
            file_ = std::make_unique<DescriptorSource>(fd_, true, "Cannot read a temporary file");
            writeAll(fd_, memory_);
            memory_ = std::string();
        }
        writeAll(fd_, bytes);
    }
    /// What was kept, read from its start.
    std::unique_ptr<ByteSource> source() {
        if (fd_ < 0) return std::make_unique<MemorySource>(std::move(memory_), 0);
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            throw std::system_error(errno, std::generic_category(), "Cannot read a temporary file");
        }
        return std::move(file_);
    }

private:
    std::size_t limit_;
    std::string memory_;
    int fd_ = -1;
    std::unique_ptr<DescriptorSource> file_;
};

/// The first byte from from on that is not ASCII or is NUL, or the end.
std::size_t nextUndecided(std::string_view bytes, std::size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = from;
#if defined(__SSE2__)
    while (bytes.size() - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int stop = _mm_movemask_epi8(chunk) |
                         _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128()));
        if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        i += 16;
    }
#endif
    while (i < bytes.size() && p[i] != 0 && p[i] < 0x80) ++i;
    return i;
}

/// A stream whose encoding is not known yet (no UTF-16 mark). ASCII reads the same as UTF-8
/// and as Windows-1252, so the text is handed on as it comes while it is ASCII. From the first
/// other byte on it is kept aside while it is checked: up to the text's end when it stays
/// UTF-8, or up to the first byte that is not, which settles Windows-1252 for the rest. An
/// English text on a pipe is thus never kept at all.
class AsciiFirstStream : public TextStream {
public:
    /// A file (seekable, with offset the file's position after head) needs no copy: from its
    /// first byte that is not ASCII on it is read through to settle the encoding, then read
    /// again from there.
    AsciiFirstStream(std::unique_ptr<DescriptorSource> source, std::string head,
                     std::size_t settleBytes, bool seekable, std::int64_t offset)
        : source_(std::move(source)), head_(std::move(head)), settleBytes_(settleBytes),
          seekable_(seekable), offset_(offset) {}

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        const std::size_t before = text.size();
        while (!rest_ && !finished_ && text.size() == before) readAscii(text, widened);
        if (rest_ && text.size() == before) return rest_->Read(text, widened);
        return text.size() > before;
    }

private:
    void readAscii(std::string& text, std::vector<std::int64_t>& widened) {
        std::string_view block;
        std::int64_t blockOffset = offset_ - static_cast<std::int64_t>(head_.size());
        if (!head_.empty()) {
            block = head_;
        } else {
            buffer_.resize(blockBytes_);
            blockOffset = offset_;
            block = std::string_view(buffer_.data(), source_->read(buffer_.data(), buffer_.size()));
            offset_ += static_cast<std::int64_t>(block.size());
            if (block.empty()) {
                lineBreaks_.finish(text, widened);
                finished_ = true;
                return;
            }
        }
        const std::size_t stop = nextUndecided(block, 0);
        lineBreaks_.feed(block.substr(0, stop), text, widened);
        if (stop == block.size()) {
            head_.clear();
            return;
        }
        if (block[stop] == '\0') {  // the text ends here
            lineBreaks_.finish(text, widened);
            finished_ = true;
            return;
        }
        if (seekable_) {
            settleInPlace(block.substr(stop), blockOffset + static_cast<std::int64_t>(stop));
        } else {
            settle(block.substr(stop));
        }
        head_.clear();
    }

    /// For a file: reads on from first, the text from its first byte that is not ASCII, at
    /// offset, until its encoding is known, then decodes from offset again.
    void settleInPlace(std::string_view first, std::int64_t offset) {
        Utf8Check check;
        bool ended = checkUpToNul(first, check);
        std::string block(settleBytes_, '\0');
        while (!ended && check.possible()) {
            const std::size_t got = source_->read(block.data(), block.size());
            if (got == 0) break;
            ended = checkUpToNul(std::string_view(block.data(), got), check);
        }
        const Encoding encoding = check.valid() ? Encoding::Utf8 : Encoding::Windows1252;
        if (::lseek(source_->fd(), static_cast<off_t>(offset), SEEK_SET) < 0) {
            throw std::system_error(errno, std::generic_category(), "Cannot read the file again");
        }
        rest_ = std::make_unique<DecodingStream>(std::move(source_), encoding, std::string(),
                                                 lineBreaks_);
        rest_->SetBlockBytes(blockBytes_);
    }

    /// Keeps the text from its first byte that is not ASCII on until its encoding is known.
    void settle(std::string_view first) {
        Spill spill(settleBytes_);
        Utf8Check check;
        bool ended = checkUpToNul(first, check);
        spill.append(first.substr(0, std::min(first.find('\0'), first.size())));
        std::string block(settleBytes_, '\0');
        while (!ended && check.possible()) {
            const std::size_t got = source_->read(block.data(), block.size());
            if (got == 0) break;
            std::string_view bytes(block.data(), got);
            ended = checkUpToNul(bytes, check);
            spill.append(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
        }
        if (check.possible() && check.valid()) {
            rest_ = std::make_unique<DecodingStream>(spill.source(), Encoding::Utf8, std::string(),
                                                     lineBreaks_);
        } else {
            // Not UTF-8 (or cut short in a sequence): Windows-1252 for what was kept and for
            // the rest, read on where the check stopped.
            std::unique_ptr<ByteSource> kept = spill.source();
            std::unique_ptr<ByteSource> rest = ended ? nullptr : std::move(source_);
            std::unique_ptr<ByteSource> all =
                rest ? std::make_unique<ChainSource>(std::move(kept), std::move(rest))
                     : std::move(kept);
            rest_ = std::make_unique<DecodingStream>(std::move(all), Encoding::Windows1252,
                                                     std::string(), lineBreaks_);
        }
        rest_->SetBlockBytes(blockBytes_);
    }

    std::unique_ptr<DescriptorSource> source_;
    std::string head_;
    std::size_t settleBytes_;
    bool seekable_;
    std::int64_t offset_;  // of the next byte read from a file
    LineBreaks lineBreaks_;
    std::string buffer_;
    std::unique_ptr<TextStream> rest_;
    bool finished_ = false;
};

/// The encoding a byte-order mark names, and its length; none for UTF-8 or Windows-1252 yet.
struct Mark {
    bool utf16 = false;
    Encoding encoding = Encoding::Utf8;
    std::size_t length = 0;
};

Mark markOf(std::string_view head) {
    if (head.starts_with("\xFF\xFE")) return {true, Encoding::Utf16LittleEndian, 2};
    if (head.starts_with("\xFE\xFF")) return {true, Encoding::Utf16BigEndian, 2};
    if (head.starts_with("\xEF\xBB\xBF")) return {false, Encoding::Utf8, 3};
    return {};
}

/// Reads up to size bytes, fewer only at the end.
std::string readHead(DescriptorSource& source, std::size_t size) {
    std::string head(size, '\0');
    head.resize(source.readFully(head.data(), size));
    return head;
}

/// An unlinked temporary file for a stream's bytes, in TMPDIR or /tmp.
int openSpillFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = folder + "/clausemill-XXXXXX";
    const int made = ::mkstemp(name.data());
    if (made < 0) throw std::system_error(errno, std::generic_category(), "Cannot make a temporary file in " + folder);
    ::unlink(name.c_str());
    return made;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "Cannot write a temporary file");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::unique_ptr<TextStream> TextStream::FromBytes(std::string bytes) {
    const Mark mark = markOf(bytes);
    Encoding encoding = mark.encoding;
    if (!mark.utf16) {
        Utf8Check check;
        checkUpToNul(std::string_view(bytes).substr(mark.length), check);
        encoding = check.valid() ? Encoding::Utf8 : Encoding::Windows1252;
    }
    return std::make_unique<DecodingStream>(
        std::make_unique<MemorySource>(std::move(bytes), mark.length), encoding, std::string());
}

std::unique_ptr<TextStream> TextStream::OpenFile(const std::filesystem::path& path,
                                                 std::size_t settleBytes) {
    // Not blocking on open: a FIFO given as a file would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw FileOpenError(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileOpenError(path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    try {
        return OpenRegularFile(fd, "Cannot open file " + path.string(), settleBytes);
    } catch (const std::system_error&) {
        throw FileOpenError(path);
    }
}

std::unique_ptr<TextStream> TextStream::OpenRegularFile(int fd, std::string failure,
                                                        std::size_t settleBytes) {
    auto source = std::make_unique<DescriptorSource>(fd, true, failure);
    const std::size_t block = std::max<std::size_t>(settleBytes, 4);
    std::string head = readHead(*source, block);
    const Mark mark = markOf(head);
    head.erase(0, mark.length);
    if (mark.utf16) return std::make_unique<DecodingStream>(std::move(source), mark.encoding, std::move(head));

    const auto offset = static_cast<std::int64_t>(mark.length + head.size());
    return std::make_unique<AsciiFirstStream>(std::move(source), std::move(head), block, true, offset);
}

std::unique_ptr<TextStream> TextStream::OpenDescriptor(int fd, std::string failure,
                                                       std::size_t settleBytes) {
    auto source = std::make_unique<DescriptorSource>(fd, false, std::move(failure));
    const std::size_t block = std::max<std::size_t>(settleBytes, 4);
    // Enough bytes to see a byte-order mark; the rest of the head is text.
    std::string head = readHead(*source, 3);
    const Mark mark = markOf(head);
    head.erase(0, mark.length);
    if (mark.utf16) return std::make_unique<DecodingStream>(std::move(source), mark.encoding, std::move(head));
    return std::make_unique<AsciiFirstStream>(std::move(source), std::move(head), block, false, 0);
}

}  // namespace clausemill
