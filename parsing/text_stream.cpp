#include "parsing/text_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace clausemill {

namespace {

/// The first byte at or after from that is not ASCII or is NUL, or the end: up to there the
/// text reads the same in every encoding that is not chosen yet.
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

/// Whether head, too short to tell yet, may still begin a byte-order mark.
bool mayBeginMark(std::string_view head) {
    constexpr std::string_view marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    return std::any_of(std::begin(marks), std::end(marks), [head](std::string_view mark) {
        return head.size() < mark.size() && mark.starts_with(head);
    });
}

/// A descriptor read to its end, decoded as it comes (see the header for auto).
class DescriptorStream final : public TextStream {
public:
    DescriptorStream(int fd, std::string failure, Options options)
        : TextStream(options.blockBytes), fd_(fd), failure_(std::move(failure)),
          options_(options) {
#ifdef F_SETPIPE_SZ
        // A pipe of 1 MiB rather than 64 KiB: fewer turns between the writer and this reader.
        // Only a wish; a pipe that stays small works the same.
        ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
#endif
    }

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        const std::size_t before = text.size();
        while (!ended_ && text.size() == before) {
            const bool plain = begun_ && !decoder_ && !holding_ && !asciiBreaks_.Waiting();
            if (plain && readInPlace(text)) continue;
            std::string_view block = readBlock();
            if (!begun_) block = begin(block);
            if (block.empty() && eof_) {
                finish(text, widened);
                break;
            }
            feed(block, text, widened);
        }
        return text.size() > before;
    }

    bool Ready(int waitMilliseconds) const override {
        if (ended_ || eof_) return true;
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, waitMilliseconds) != 0;
    }

private:
    /// While the text is ASCII, the common case: reads the next bytes straight onto the end
    /// of text and keeps them there when they are as the parse reads them (ASCII, no NUL,
    /// every line break CR LF, no CR at the end). Otherwise they go back to the buffer for the
    /// way every block goes; returns false then.
    bool readInPlace(std::string& text) {
        const std::size_t old = text.size();
        const std::size_t got = readInto(text, old);
        const std::string_view fresh = std::string_view(text).substr(old);
        const ByteCensus census = CensusOf(fresh);
        if (got > 0 && census.verdict == Utf8Verdict::Ascii && census.loneLineBreaks == 0 &&
            fresh.find('\0') == std::string_view::npos) {
            asciiBreaks_.Passed(got);
            return true;
        }
        buffer_.assign(fresh);
        text.resize(old);
        pendingBlock_ = true;
        return false;
    }

    /// Reads once onto the end of text (at size old), at most blockBytes_, the block at
    /// blockOffset_; returns how many bytes came (0 at the end).
    std::size_t readInto(std::string& text, std::size_t old) {
        ssize_t got = -1;
        int error = 0;
        auto readOnce = [&](char* data) {
            do {
                got = ::read(fd_, data + old, blockBytes_);
            } while (got < 0 && errno == EINTR);
            if (got < 0) error = errno;
            return old + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
        };
#ifdef __cpp_lib_string_resize_and_overwrite
        // Straight into the string, without first filling it with zeros.
        text.resize_and_overwrite(old + blockBytes_,
                                  [&](char* data, std::size_t) { return readOnce(data); });
#else
        text.resize(old + blockBytes_);
        text.resize(readOnce(text.data()));
#endif
        if (got < 0) throw std::system_error(error, std::generic_category(), failure_);
        blockOffset_ = offset_;
        offset_ += static_cast<std::uint64_t>(got);
        eof_ = got == 0;
        return static_cast<std::size_t>(got);
    }

    /// The next bytes the descriptor gives (empty at its end), at blockOffset_.
    std::string_view readBlock() {
        if (pendingBlock_) {  // read in place, and given back
            pendingBlock_ = false;
            return buffer_;
        }
        buffer_.clear();
        readInto(buffer_, 0);
        return buffer_;
    }

    /// Reads on until the first bytes tell whether a byte-order mark begins the input, and
    /// sets out how it is read; returns the input's bytes after the mark.
    std::string_view begin(std::string_view first) {
        begun_ = true;
        head_.assign(first);
        while (!eof_ && mayBeginMark(head_)) head_.append(readBlock());
        const ByteOrderMark mark = ByteOrderMarkOf(head_);
        std::size_t skip = 0;
        if (options_.encoding == TextEncoding::Auto) {
            skip = mark.length;
            if (mark.encoding == TextEncoding::Utf16LittleEndian ||
                mark.encoding == TextEncoding::Utf16BigEndian) {
                decoder_.emplace(mark.encoding, true, skip);
            }
        } else {
            if (mark.encoding == options_.encoding) skip = mark.length;
            decoder_.emplace(options_.encoding, true, skip);
        }
        blockOffset_ = skip;
        return std::string_view(head_).substr(skip);
    }

    void feed(std::string_view block, std::string& text, std::vector<std::int64_t>& widened) {
        if (decoder_) {
            decoder_->Feed(block, text, &widened);
            noteDecoder();
            return;
        }
        if (holding_) {
            hold(block);
            maybeDecide(text, widened);
            return;
        }
        const std::size_t stop = nextUndecided(block, 0);
        asciiBreaks_.Put(block.substr(0, stop), text, &widened);
        if (stop == block.size()) return;
        if (block[stop] == '\0') {
            nulOffset_ = blockOffset_ + stop;
            asciiBreaks_.Finish(text, &widened);
            ended_ = true;
            return;
        }
        holding_ = true;
        heldAt_ = blockOffset_ + stop;
        hold(block.substr(stop));
        maybeDecide(text, widened);
    }

    /// Keeps bytes from the first that is not ASCII on, and checks those of the look-ahead,
    /// exactly its length from that byte on, up to a NUL, which ends the text.
    void hold(std::string_view bytes) {
        held_.append(bytes);
        if (heldNul_ || checked_ >= options_.lookAheadBytes) return;
        const std::string_view look = bytes.substr(0, options_.lookAheadBytes - checked_);
        const std::size_t nul = std::min(look.find('\0'), look.size());
        check_.Feed(look.substr(0, nul));
        checked_ += look.size();
        heldNul_ = nul < look.size();
    }

    void maybeDecide(std::string& text, std::vector<std::int64_t>& widened) {
        if (!check_.Possible()) {
            decide(TextEncoding::Windows1252, text, widened);
        } else if (heldNul_) {
            decide(check_.Verdict() == Utf8Verdict::Invalid ? TextEncoding::Windows1252
                                                            : TextEncoding::Utf8,
                   text, widened);
        } else if (checked_ >= options_.lookAheadBytes) {
            choseOnLookAhead_ = true;
            decide(TextEncoding::Utf8, text, widened);
        }
    }

    void decide(TextEncoding encoding, std::string& text, std::vector<std::int64_t>& widened) {
        holding_ = false;
        decoder_.emplace(encoding, true, heldAt_, asciiBreaks_);
        decoder_->Feed(held_, text, &widened);
        held_.clear();
        held_.shrink_to_fit();
        noteDecoder();
    }

    void finish(std::string& text, std::vector<std::int64_t>& widened) {
        if (holding_) {
            decide(check_.Verdict() == Utf8Verdict::Invalid ? TextEncoding::Windows1252
                                                            : TextEncoding::Utf8,
                   text, widened);
        }
        if (decoder_) {
            decoder_->Finish(text, &widened);
            noteDecoder();
        } else {
            asciiBreaks_.Finish(text, &widened);
        }
        ended_ = true;
    }

    void noteDecoder() {
        nulOffset_ = decoder_->NulOffset();
        firstReplaced_ = decoder_->FirstReplaced();
        ended_ = ended_ || decoder_->Ended();
    }

    int fd_;
    std::string failure_;  // what a failed read says first
    Options options_;
    std::string buffer_;
    std::string head_;
    std::uint64_t offset_ = 0;       // bytes read so far
    std::uint64_t blockOffset_ = 0;  // of the block being fed
    bool begun_ = false;
    bool eof_ = false;
    bool pendingBlock_ = false;  // buffer_ holds the block read in place and not kept there
    bool ended_ = false;
    std::optional<TextDecoder> decoder_;  // once the encoding is known
    CrLfWriter asciiBreaks_;              // the ASCII before it is
    // The look-ahead: the bytes from the first that is not ASCII on, while they are checked.
    bool holding_ = false;
    std::string held_;
    std::uint64_t heldAt_ = 0;
    std::size_t checked_ = 0;  // bytes of the look-ahead checked
    Utf8Check check_;
    bool heldNul_ = false;
};

/// Bytes in memory, decoded a block at a time in the encoding all of them choose.
class MemoryStream final : public TextStream {
public:
    MemoryStream(std::string bytes, Options options)
        : TextStream(options.blockBytes), bytes_(std::move(bytes)),
          reading_(ChooseReading(bytes_, options.encoding)),
          decoder_(reading_.encoding, true, reading_.markLength), at_(reading_.markLength) {}

    bool Read(std::string& text, std::vector<std::int64_t>& widened) override {
        const std::size_t before = text.size();
        const std::size_t block = blockBytes_;
        while (!decoder_.Ended() && text.size() == before) {
            if (at_ == bytes_.size()) {
                decoder_.Finish(text, &widened);
                break;
            }
            const std::size_t size = std::min(block, bytes_.size() - at_);
            decoder_.Feed(std::string_view(bytes_).substr(at_, size), text, &widened);
            at_ += size;
        }
        nulOffset_ = decoder_.NulOffset();
        firstReplaced_ = decoder_.FirstReplaced();
        return text.size() > before;
    }

private:
    std::string bytes_;
    TextReading reading_;
    TextDecoder decoder_;
    std::size_t at_;
};

}  // namespace

std::unique_ptr<TextStream> TextStream::OpenDescriptor(int fd, std::string failure,
                                                       Options options) {
    return std::make_unique<DescriptorStream>(fd, std::move(failure), options);
}

std::unique_ptr<TextStream> TextStream::FromBytes(std::string bytes, Options options) {
    return std::make_unique<MemoryStream>(std::move(bytes), options);
}

}  // namespace clausemill
