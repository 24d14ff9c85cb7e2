#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clausemill {

/// Finds the next word of S at or after the 1-based position P and the delimiter run after it.
///
/// Returns false when no word is left; P is then Length(S) + 1, EOS and EOP are false and Word
/// and Delims keep the caller's values. Otherwise Word is the word, Delims the delimiter run
/// that follows it with every CR and LF left out, EOS tells whether the run holds a sentence
/// ender, EOP whether a ParagraphBreak starts in the run at or after the first sentence ender,
/// and P is left on the first byte after the run (the next word or Length(S) + 1).
/// Delimiters before the text's first word are skipped and reported nowhere.
///
/// Allocates nothing once Word and Delims have grown: the caller passes the same strings in
/// again for every call.
bool GetNextWord(std::string_view S, std::int32_t& P, std::string& Word, std::string& Delims,
                 bool& EOS, bool& EOP);

/// The delimiter loop shared by the scanner and the resolver: advances the 1-based P over the
/// delimiter run starting there, setting EOS on a sentence ender and, once EOS is set, EOP on a
/// ParagraphBreak starting at the current byte. EOS and EOP are only ever set, never cleared.
/// Delims receives the run without CR and LF.
void ScanDelimiters(std::string_view S, std::int32_t& P, std::string& Delims, bool& EOS,
                    bool& EOP);

}  // namespace clausemill
