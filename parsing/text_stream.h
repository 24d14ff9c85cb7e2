#pragma once
// Reading a text of any size a stretch at a time: the same text DecodeTextBytes and
// NormalizeLineBreaks make of the whole input, with memory bounded by the stretch, not by the
// input. The decoding is still decided by the whole input (a file that is not valid UTF-8
// anywhere is Windows-1252 everywhere), so the encoding is settled before the first stretch:
// by a first pass over a file, or, for a stream, while it is copied to a temporary file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace clausemill {

class TextStream {
public:
    virtual ~TextStream() = default;

    /// Bytes read at a time while the encoding is settled (tests make it small).
    static constexpr std::size_t SettleBytes = std::size_t{4} << 20;

    /// A regular file. Throws FileOpenError when it cannot be read.
    static std::unique_ptr<TextStream> OpenFile(const std::filesystem::path& path,
                                                std::size_t settleBytes = SettleBytes);
    /// A regular file already open: the stream owns fd and closes it. failure begins the
    /// message of the std::system_error a failed read throws ("Cannot open file PATH").
    static std::unique_ptr<TextStream> OpenRegularFile(int fd, std::string failure,
                                                       std::size_t settleBytes = SettleBytes);
    /// Whatever the descriptor gives to its end: a pipe, a FIFO, a terminal; fd stays open.
    /// ASCII is handed on as it comes; from the first other byte on, the text is kept aside
    /// (in memory up to settleBytes, then in an unlinked temporary file) until its encoding is
    /// settled. failure begins the message of the std::system_error a failed read throws.
    static std::unique_ptr<TextStream> OpenDescriptor(int fd, std::string failure,
                                                      std::size_t settleBytes = SettleBytes);
    /// Bytes already in memory.
    static std::unique_ptr<TextStream> FromBytes(std::string bytes);

    /// Appends the next stretch of the text, with CR LF line breaks, to text, and the offsets
    /// (from the start of the whole text) of the CR LF pairs in it that stand for one
    /// character of the input, a lone LF or CR, to widened. Returns false, appending nothing,
    /// once the text has ended; a stretch is never empty. Throws std::system_error when
    /// reading fails.
    virtual bool Read(std::string& text, std::vector<std::int64_t>& widened) = 0;

    /// The most input bytes one Read takes (4 MiB unless set; tests make it small).
    void SetBlockBytes(std::size_t bytes) { blockBytes_ = bytes < 1 ? 1 : bytes; }

protected:
    std::size_t blockBytes_ = std::size_t{4} << 20;
};

}  // namespace clausemill
