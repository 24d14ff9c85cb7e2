#pragma once
// Reading a text file for the input pane: its text as every loader decodes it, where the file
// had a lone LF or CR, which the text holds as CR LF, and where the text ended at a NUL. With
// the breaks, offsets into the parsed text count line breaks as the file has them, as the
// command line counts them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "parsing/text_file.h"

namespace clausemill {

struct InputFile {
    std::string text;  // UTF-8, CR LF line breaks
    std::vector<std::int64_t> widenedBreaks;  // see WidenedLineBreaks
    std::optional<NulCut> cut;  // where a NUL ended the text before the file's end
};

/// The file read once, by ReadInputText: nullopt when the text is over capacity; throws
/// FileOpenError.
std::optional<InputFile> ReadInputFile(const std::filesystem::path& path, std::size_t capacity);

}  // namespace clausemill
