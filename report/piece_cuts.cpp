/*
 * Finds where a text can be split in front of a word. The constructor marks the delimiter bytes
 * that no abbreviation holds; Find looks for one of these, then for the next word byte.
 */
#include "report/piece_cuts.h"

#include <algorithm>
#include <cstdint>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"

namespace clausemill {

PieceCuts::PieceCuts(const AbbreviationList& abbreviations, Periods periods) {
    std::array<bool, 256> inEntry{};
    inEntry['.'] = periods == Periods::InEveryEntry;
    for (std::int32_t k = 0; k < abbreviations.Count(); ++k) {
        for (const char c : abbreviations[k]) inEntry[static_cast<unsigned char>(c)] = true;
    }
    for (int b = 0; b < 256; ++b) cutBytes_[b] = !WordChars[b] && !inEntry[b];
}

std::size_t PieceCuts::Find(std::string_view text, std::size_t from, std::size_t& searched) const {
    std::size_t at = std::max(from, searched);
    while (at < text.size() && !cutBytes_[static_cast<unsigned char>(text[at])]) ++at;
    // In "Hi.\nYou", with LF in no entry, the cut byte is at 3 and the cut returned is 4.
    std::size_t word = at;
    while (word < text.size() && !isWordByte(text[word])) ++word;
    if (word < text.size()) {
        searched = 0;
        return word;
    }
    // The run goes on past the text's end: look again from its cut byte.
    searched = at;
    return std::string_view::npos;
}

}  // namespace clausemill
