/*
 * Reads an input text through ReadInputText and repacks the result, joining a NUL's offset with
 * the input's byte count when there is one.
 */
#include "ui/input_file.h"

namespace clausemill {

std::optional<InputFile> ReadInputFile(const std::filesystem::path& path, std::size_t capacity) {
    std::optional<DecodedText> text = ReadInputText(path, capacity);
    if (!text) return std::nullopt;
    std::optional<NulCut> cut;
    if (text->nulOffset) cut = NulCut{*text->nulOffset, text->inputBytes};
    return InputFile{std::move(text->text), std::move(text->widenedBreaks), cut};
}

}  // namespace clausemill
