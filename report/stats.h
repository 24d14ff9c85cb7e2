#pragma once
// Statistics of a parse as "key: value" lines, written at the end (see docs/formats.md for the
// keys, which stay stable):
//   paragraphs, sentences, words     those that hold a word (no trailing empty heading)
//   characters                       code points of the input as decoded, as offsets count
//   words_per_sentence_mean          two decimals
//   words_per_sentence_median        the middle length, or the mean of the two middle ones
//   words_per_sentence_longest
//   abbreviation_source              built-in, Abbrev1.txt, or the file given
//   abbreviation_entries             entries in the list

#include <cstdint>
#include <memory>
#include <string>

#include "report/rendering.h"

namespace clausemill {

std::unique_ptr<Rendering> MakeStatsRendering(std::string abbreviationSource,
                                               std::int64_t abbreviationEntries);

}  // namespace clausemill
