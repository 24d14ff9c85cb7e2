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

std::size_t PieceCuts::Find(std::string_view text, std::size_t from, std::size_t& searched) const {
    std::size_t at = std::max(from, searched);
    while (at < text.size() && !cutBytes_[static_cast<unsigned char>(text[at])]) ++at;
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

TextCuts::TextCuts(const AbbreviationList& abbreviations, std::size_t pieceBytes)
    : cuts_(abbreviations, PieceCuts::Periods::InEveryEntry),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}

std::optional<TextStretch> TextCuts::Next(std::string_view text, bool ended) {
    if (done_) return std::nullopt;
    std::size_t searched = 0;
    if (const std::size_t at = cuts_.Find(text, from_ + pieceBytes_, searched);
        at != std::string_view::npos) {
        const TextStretch piece{static_cast<std::int64_t>(from_), static_cast<std::int64_t>(at)};
        from_ = at;
        return piece;
    }
    if (!ended) return std::nullopt;
    done_ = true;
    return TextStretch{static_cast<std::int64_t>(from_), static_cast<std::int64_t>(text.size())};
}

std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes) {
    TextCuts cuts(abbreviations, pieceBytes);
    std::vector<TextStretch> pieces;
    while (const std::optional<TextStretch> piece = cuts.Next(text, true)) pieces.push_back(*piece);
    return pieces;
}

std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads) {
    if (threads == 0) threads = DefaultThreads();
    return std::max<std::size_t>(textBytes / (4 * std::size_t{threads}) + 1, std::size_t{1} << 20);
}

}  // namespace clausemill
