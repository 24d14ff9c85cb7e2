#pragma once
// Reading text files, shared by the input pane and the abbreviation list.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

/// Turns a file's bytes into UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 with a
/// byte-order mark (either order) is decoded, valid UTF-8 is kept as it is, and anything else
/// is decoded as Windows-1252 (its five unassigned bytes become U+0081, U+008D, U+008F, U+0090
/// and U+009D). The text ends before the first NUL character.
std::string DecodeTextBytes(std::string_view bytes);

/// Reads a file's text and decodes it with DecodeTextBytes. Reading stops at the text's end
/// (the first NUL byte, or the first NUL unit in UTF-16 with a byte-order mark), so a huge
/// file whose text ends early costs only its beginning. Throws FileOpenError when the path is
/// not a regular file (or a link to one) or cannot be opened and read; nothing is read then,
/// so a FIFO never blocks.
std::string ReadTextFile(const std::filesystem::path& path);

/// ReadTextFile for a text that may take at most limit bytes of the file: nullopt when it
/// goes on past them. No more than limit bytes are read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t limit);

/// Writes every line break (CR LF, a lone CR, a lone LF) as CR LF; LF CR is two line breaks.
/// No line break is added at the end.
std::string NormalizeLineBreaks(std::string_view text);

/// Where NormalizeLineBreaks(text) widens a line break: the offsets in its result of the CR LF
/// pairs that stand for one character of text (a lone LF or a lone CR), ascending. With them a
/// position in the parsed text maps back to the text as decoded.
std::vector<std::int64_t> WidenedLineBreaks(std::string_view text);

/// The input pane's loading: ReadTextFile, then NormalizeLineBreaks.
std::string ReadInputTextFile(const std::filesystem::path& path);

/// ReadInputTextFile for a pane that holds at most capacity bytes of text: nullopt when the
/// text is longer. Reads at most 2 x capacity + 4 bytes of the file (every byte before the
/// text's end decodes to at least one, so more cannot fit), and so refuses a huge file without
/// reading it whole; errors are those of ReadTextFile.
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
/// when the text ran to the file's end).
std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity, std::optional<NulCut>& cut);

}  // namespace clausemill
