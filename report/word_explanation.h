#pragma once
// The words a word line's tooltip says: what the scanner found at a word, what the
// abbreviation step made of it, and why the sentence or paragraph ended there or went on.

#include <cstdint>
#include <string>
#include <string_view>

namespace clausemill {

class AbbreviationList;

/// Explains the parse step at the word that starts at byte offset start of text (from 0),
/// as a parse with abbreviations did it: a few lines of plain text, '\n' between them, UTF-8.
/// Empty when no word starts there.
std::string ExplainWord(std::string_view text, std::int32_t start,
                        const AbbreviationList& abbreviations);

}  // namespace clausemill
