#pragma once
// Reading text files whole, shared by the input pane and the abbreviation list; the bytes are
// decoded by the one decoder (text_decoder.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/text_decoder.h"

namespace clausemill {

/// Raised when a file cannot be read: missing, no access, or not a regular file (a directory,
/// a FIFO or a device), or refused for its size. what() is "Cannot open file " followed by the
/// path; reason() says why when the system's error does not (empty otherwise), for a front
/// end that has room to say more.
class FileOpenError : public std::runtime_error {
public:
    explicit FileOpenError(const std::filesystem::path& path, std::string reason = {});
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

/// Reads a file's text and decodes it as DecodeTextBytes does. Reading stops at the text's end
/// (the first NUL byte, or the first NUL unit in UTF-16 with a byte-order mark), so a huge
/// file whose text ends early costs only its beginning. Throws FileOpenError when the path is
/// not a regular file (or a link to one) or cannot be opened and read; nothing is read then,
/// so a FIFO never blocks.
std::string ReadTextFile(const std::filesystem::path& path);

/// ReadTextFile for a text that may take at most limit bytes of the file: nullopt when it
/// goes on past them. No more than limit bytes are read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t limit);

/// The input pane's loading, in one read: the text with CR LF line breaks, where lone ones
/// were widened, and where the text ended at a NUL (inputBytes is then the file's size, of
/// which only the text was read). nullopt when the text is longer than capacity bytes: at most
/// 2 x capacity + 4 bytes of the file are read (every byte before the text's end decodes to at
/// least one, so more cannot fit), and so a huge file is refused without reading it whole.
/// Errors are those of ReadTextFile.
std::optional<DecodedText> ReadInputText(const std::filesystem::path& path,
                                         std::size_t capacity = SIZE_MAX);

/// ReadInputText's text: ReadTextFile, then NormalizeLineBreaks.
std::string ReadInputTextFile(const std::filesystem::path& path);

/// ReadInputTextFile for a pane that holds at most capacity bytes of text: nullopt when the
/// text is longer (see ReadInputText).
std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity);

/// Where a file's text ended before the file did: at the NUL (a NUL byte, or a NUL unit in
/// UTF-16 with a byte-order mark) at byte offset nulOffset of the file, whose size the system
/// gave as fileBytes (0 for the files that tell none, such as those of /proc).
struct NulCut {
    std::uint64_t nulOffset = 0;
    std::uint64_t fileBytes = 0;
    friend bool operator==(const NulCut&, const NulCut&) = default;
};

/// ReadInputTextFile(path, capacity), telling through cut where a NUL ended the text (nullopt
/// when the text ran to the file's end): ReadInputText's nulOffset and inputBytes.
std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity, std::optional<NulCut>& cut);

}  // namespace clausemill
