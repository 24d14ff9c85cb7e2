#include "parsing/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace clausemill {

FileOpenError::FileOpenError(const std::filesystem::path& path, std::string reason)
    : std::runtime_error("Cannot open file " + path.string()), reason_(std::move(reason)) {}

namespace {

// Appends up to count bytes of file to bytes; returns how many came.
std::size_t appendFromFile(std::ifstream& file, std::string& bytes, std::size_t count) {
    const std::size_t old = bytes.size();
#ifdef __cpp_lib_string_resize_and_overwrite
    // Read straight into the string, without first filling it with zeros. The callback is
    // handed the buffer's capacity, which GCC 12's library passes as the size: only count
    // bytes may be read, or a limit would not hold.
    auto read = [&file, old, count](char* buffer, std::size_t) noexcept {
        file.read(buffer + old, static_cast<std::streamsize>(count));
        return old + static_cast<std::size_t>(file.gcount());
    };
    bytes.resize_and_overwrite(old + count, read);
#else
    bytes.resize(old + count);
    file.read(bytes.data() + old, static_cast<std::streamsize>(count));
    bytes.resize(old + static_cast<std::size_t>(file.gcount()));
#endif
    return bytes.size() - old;
}

// The bytes of a file up to the end of its text.
struct TextBytes {
    std::string bytes;
    bool whole = true;          // false: the text goes on past the limit
    bool endedAtNul = false;    // the text ends at a NUL at bytes.size()
    std::uintmax_t fileSize = 0;
};

// Reads the file's bytes up to its text's end (see FindTextEnd), its own end, or limit bytes,
// whichever comes first: a huge file whose text ends early, such as a sparse file of zeros
// after a few lines, costs only its beginning.
TextBytes readTextBytes(const std::filesystem::path& path, std::size_t limit) {
    // Decide on the file's kind before opening it: opening a FIFO would block until a writer
    // comes, and a directory or device is no text file.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::is_regular_file(status)) {
        // Why, in the system's words where it has them.
        if (error) throw FileOpenError(path, error.message());
        if (std::filesystem::is_directory(status)) {
            throw FileOpenError(path, std::generic_category().message(EISDIR));
        }
        throw FileOpenError(path, "not a regular file");
    }
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw FileOpenError(path, errno != 0 ? std::generic_category().message(errno) : std::string());
    }
    // The size only sizes the reads; reading goes on to the end whatever it says, since some
    // regular files report a size of 0 (those of /proc) or grow while being read.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw FileOpenError(path);

    // A first read of what the size tells, up to 1 MiB (which holds most abbreviation files
    // whole), then the rest as the size tells, at most 1 GiB at a time.
    constexpr std::uintmax_t kFirstRead = std::uintmax_t{1} << 20;
    constexpr std::uintmax_t kLargestRead = std::uintmax_t{1} << 30;
    TextBytes text;
    text.fileSize = size;
    std::string& bytes = text.bytes;
    std::size_t searched = 0;
    auto nextRead = [&](std::uintmax_t wanted) {
        return static_cast<std::size_t>(std::min<std::uintmax_t>(limit - bytes.size(), wanted));
    };
    std::size_t count = nextRead(size != 0 ? std::min(size, kFirstRead) : kFirstRead);
    while (count > 0) {
        const std::size_t got = appendFromFile(file, bytes, count);
        if (file.bad()) throw FileOpenError(path);
        if (const std::optional<std::size_t> end = FindTextEnd(bytes, searched)) {
            bytes.resize(*end);
            text.endedAtNul = true;
            return text;
        }
        searched = bytes.size();
        if (got < count) {
            // The stream reports a failed read only as a short one.
            if (bytes.size() < std::min<std::uintmax_t>(size, limit)) throw FileOpenError(path);
            break;
        }
        const std::uintmax_t left = size > bytes.size() ? size - bytes.size() : 0;
        if (left == 0 && file.peek() == std::ifstream::traits_type::eof()) break;
        count = nextRead(std::clamp(left, kFirstRead, kLargestRead));
    }
    if (count == 0) text.whole = file.peek() == std::ifstream::traits_type::eof();
    if (file.bad()) throw FileOpenError(path);
    text.fileSize = std::max<std::uintmax_t>(size, bytes.size());
    return text;
}

}  // namespace

std::string ReadTextFile(const std::filesystem::path& path) {
    return DecodeText(readTextBytes(path, SIZE_MAX).bytes).text;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t limit) {
    TextBytes text = readTextBytes(path, limit);
    if (!text.whole) return std::nullopt;
    return DecodeText(std::move(text.bytes)).text;
}

std::optional<DecodedText> ReadInputText(const std::filesystem::path& path,
                                         std::size_t capacity) {
    // Every byte before the text's end decodes to at least one byte (every UTF-16 unit too),
    // and line breaks only grow: 2 x capacity + 4 bytes that do not reach the text's end make
    // more than capacity bytes of text, whatever the encoding.
    const std::size_t limit = capacity > (SIZE_MAX - 4) / 2 ? SIZE_MAX : 2 * capacity + 4;
    TextBytes read = readTextBytes(path, limit);
    if (!read.whole) return std::nullopt;
    const std::size_t cutAt = read.bytes.size();
    const bool endedAtNul = read.endedAtNul;
    const std::uintmax_t fileSize = read.fileSize;
    DecodedText text = DecodeText(std::move(read.bytes), {TextEncoding::Auto, true});
    if (text.text.size() > capacity) return std::nullopt;
    text.inputBytes = fileSize;
    if (endedAtNul) text.nulOffset = cutAt;
    return text;
}

std::string ReadInputTextFile(const std::filesystem::path& path) {
    return std::move(ReadInputText(path)->text);
}

std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity) {
    std::optional<DecodedText> text = ReadInputText(path, capacity);
    if (!text) return std::nullopt;
    return std::move(text->text);
}

std::optional<std::string> ReadInputTextFile(const std::filesystem::path& path,
                                             std::size_t capacity, std::optional<NulCut>& cut) {
    std::optional<DecodedText> text = ReadInputText(path, capacity);
    cut.reset();
    if (!text) return std::nullopt;
    if (text->nulOffset) cut = NulCut{*text->nulOffset, text->inputBytes};
    return std::move(text->text);
}

}  // namespace clausemill
