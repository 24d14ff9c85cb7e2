#pragma once
// The sentences: one line per sentence that holds a word, its text from the first word to the
// end of its last word's delimiter run, each line break (CR LF, or a lone CR or LF) as one
// space, white space (space, TAB, VT, FF, CR, LF) trimmed at the end (a sentence starts with a
// word), and every character shown by the display rule, TAB kept.

#include <memory>

#include "report/rendering.h"

namespace clausemill {

std::unique_ptr<Rendering> MakeSentencesRendering();

}  // namespace clausemill
