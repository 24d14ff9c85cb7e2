#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parsing/word_scanner.h"

namespace clausemill {

class AbbreviationList;

/// Repairs a scanner result whose period belongs to a listed abbreviation: 'Mr' + ". " becomes
/// the word "Mr." with Delims " ", and 'e' + "." becomes "e.g.".
///
/// Takes the values GetNextWord just returned for S. Returns true when Word itself is in the
/// list (nothing changes) or when an entry matches S exactly (case-sensitively) from the word's
/// start: then Word is that entry, P moves behind it and Delims, EOS and EOP are recomputed from
/// the run after it. Returns false, changing nothing, otherwise. Only reads the list, which must
/// be sorted.
bool IsAbbreviation(const AbbreviationList& Abbreviations, std::string_view S, std::int32_t& P,
                    std::string& Word, std::string& Delims, bool& EOS, bool& EOP);

/// The same, also telling which list entry decided: the index of the entry found equal to Word
/// or of the entry matched, or -1 when the result is false.
bool IsAbbreviation(const AbbreviationList& Abbreviations, std::string_view S, std::int32_t& P,
                    std::string& Word, std::string& Delims, bool& EOS, bool& EOP,
                    std::int32_t& Entry);

/// Whether the parse run asks IsAbbreviation about a word the scanner just found: when the word
/// ends a sentence and its delimiters begin with a period.
constexpr bool AbbreviationStepApplies(bool EOS, std::string_view Delims) {
    return EOS && !Delims.empty() && Delims[0] == '.';
}

/// One step of a parse: GetNextWord, then IsAbbreviation where AbbreviationStepApplies. Same
/// arguments and result as GetNextWord. Inline, so a loop over a text makes the two calls
/// itself rather than a third around them.
inline bool GetNextResolvedWord(const AbbreviationList& Abbreviations, std::string_view S,
                                std::int32_t& P, std::string& Word, std::string& Delims,
                                bool& EOS, bool& EOP) {
    if (!GetNextWord(S, P, Word, Delims, EOS, EOP)) return false;
    if (AbbreviationStepApplies(EOS, Delims)) {
        IsAbbreviation(Abbreviations, S, P, Word, Delims, EOS, EOP);
    }
    return true;
}

}  // namespace clausemill
