#include "parsing/piece_cuts.h"

#include <algorithm>
#include <cstdint>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"
#include "parsing/worker_pool.h"

namespace clausemill {

PieceCuts::PieceCuts(const AbbreviationList& abbreviations, Periods periods) {
    std::array<bool, 256> inEntry{};
    inEntry['.'] = periods == Periods::InEveryEntry;
    for (std::int32_t k = 0; k < abbreviations.Count(); ++k) {
        for (const char c : abbreviations[k]) inEntry[static_cast<unsigned char>(c)] = true;
    }
    for (int b = 0; b < 256; ++b) cutBytes_[b] = !WordChars[b] && !inEntry[b];
}

namespace {

// In searched: the search has met its cut byte and looks for the run's end from the rest.
constexpr std::size_t kInRun = ~(~std::size_t{0} >> 1);

}  // namespace

std::size_t PieceCuts::Find(std::string_view text, std::size_t from, std::size_t& searched) const {
    std::size_t word = searched & ~kInRun;
    if ((searched & kInRun) == 0 || word < from) {
        std::size_t at = std::max(from, word);
        while (at < text.size() && !cutBytes_[static_cast<unsigned char>(text[at])]) ++at;
        if (at >= text.size()) {
            searched = at;
            return std::string_view::npos;
        }
        word = at;
    }
    while (word < text.size() && !isWordByte(text[word])) ++word;
    if (word < text.size()) {
        searched = 0;
        return word;
    }
    // The run goes on past the text's end: its end is looked for from here next time.
    searched = word | kInRun;
    return std::string_view::npos;
}

std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes) {
    return TextCuts(abbreviations, pieceBytes).All(text);
}

std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads) {
    if (threads == 0) threads = DefaultThreads();
    return std::max<std::size_t>(textBytes / (4 * std::size_t{threads}) + 1, std::size_t{1} << 20);
}

}  // namespace clausemill
