#include "ui/input_file.h"

#include "parsing/text_file.h"

namespace clausemill {

std::optional<InputFile> ReadInputFile(const std::filesystem::path& path, std::size_t capacity) {
    std::optional<DecodedText> text = ReadInputText(path, capacity);
    if (!text) return std::nullopt;
    return InputFile{std::move(text->text), std::move(text->widenedBreaks), text->nulOffset,
                     text->inputBytes};
}

}  // namespace clausemill
