#pragma once
// Reading a text a stretch at a time, as it comes: a pipe, a FIFO, a terminal, a device, or
// bytes in memory. The text is that of the one decoder (text_decoder.h) with CR LF line
// breaks, and memory stays bounded whatever the input's length: nothing is kept aside but a
// bounded look-ahead, and nothing is ever written to a file.
//
// Where the encoding is not chosen (auto) and the input cannot be read twice, it is settled
// on a look-ahead: ASCII reads the same in UTF-8 and Windows-1252 and goes on as it comes;
// from the first other byte on, up to LookAheadBytes are held in memory, and the text is
// Windows-1252 when a byte among them cannot be UTF-8, else UTF-8. A later byte that is not
// UTF-8 is then read as U+FFFD (FirstReplaced tells where the first was). So the text is the
// whole input's decoding for every input but one whose only bytes that are not UTF-8 lie
// beyond the look-ahead.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parsing/text_decoder.h"

namespace clausemill {

/// The look-ahead after the first byte that is not ASCII (1 MiB).
inline constexpr std::size_t LookAheadBytes = std::size_t{1} << 20;

struct TextStreamOptions {
    TextEncoding encoding = TextEncoding::Auto;
    std::size_t lookAheadBytes = LookAheadBytes;    // tests make it small
    std::size_t blockBytes = std::size_t{256} << 10;  // the most one read takes
};

class TextStream {
public:
    using Options = TextStreamOptions;
    virtual ~TextStream() = default;

    /// Whatever the descriptor gives to its end; fd stays open and is read from where it
    /// stands. failure begins the message of the std::system_error a failed read throws.
    static std::unique_ptr<TextStream> OpenDescriptor(int fd, std::string failure,
                                                      TextStreamOptions options = {});
    /// Bytes already in memory, whose encoding is decided on all of them, as DecodeText does.
    static std::unique_ptr<TextStream> FromBytes(std::string bytes,
                                                 TextStreamOptions options = {});

    /// Appends the next stretch of the text, with CR LF line breaks, to text, and the offsets
    /// (from the start of the whole text) of the CR LF pairs in it that stand for one
    /// character of the input, a lone LF or CR, to widened. Returns false, appending nothing,
    /// once the text has ended; a stretch is never empty. Throws std::system_error when
    /// reading fails.
    virtual bool Read(std::string& text, std::vector<std::int64_t>& widened) = 0;

    /// Whether Read can go on without waiting for the input (more bytes are there, or its
    /// end), waiting up to waitMilliseconds for it: a reader of a slow pipe writes what it has
    /// before it waits longer.
    virtual bool Ready(int waitMilliseconds) const {
        (void)waitMilliseconds;
        return true;
    }

    /// Once the text has ended at a NUL: the NUL's offset in the input.
    std::optional<std::uint64_t> NulOffset() const { return nulOffset_; }
    /// The offset of the first byte read as U+FFFD, not being UTF-8 where UTF-8 was chosen
    /// (by the caller, or on the look-ahead).
    std::optional<std::uint64_t> FirstReplaced() const { return firstReplaced_; }
    /// Whether UTF-8 was chosen on the look-ahead (rather than by the caller or on all bytes).
    bool ChoseOnLookAhead() const { return choseOnLookAhead_; }

protected:
    explicit TextStream(std::size_t blockBytes) : blockBytes_(blockBytes < 1 ? 1 : blockBytes) {}
    std::size_t blockBytes_;
    std::optional<std::uint64_t> nulOffset_;
    std::optional<std::uint64_t> firstReplaced_;
    bool choseOnLookAhead_ = false;
};

}  // namespace clausemill
