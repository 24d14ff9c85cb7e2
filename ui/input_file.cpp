#include "ui/input_file.h"

namespace clausemill {

std::optional<InputFile> ReadInputFile(const std::filesystem::path& path, std::size_t capacity) {
    std::optional<NulCut> cut;
    std::optional<std::string> text = ReadInputTextFile(path, capacity, cut);
    if (!text) return std::nullopt;
    InputFile file{std::move(*text), {}, cut};
    // Without a LF no break was widened.
    if (file.text.find('\n') == std::string::npos) return file;
    try {
        const std::string decoded = ReadTextFile(path);
        if (NormalizeLineBreaks(decoded) == file.text) file.widenedBreaks = WidenedLineBreaks(decoded);
    } catch (const FileOpenError&) {
        // Gone since the first read: nothing is known of its breaks.
    }
    return file;
}

}  // namespace clausemill
