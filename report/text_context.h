#pragma once
// A place in a text shown with the text around it, on one line: the example of a suggested
// abbreviation, the context of a disagreement with a gold segmentation.

#include <cstdint>
#include <string>
#include <string_view>

namespace clausemill {

/// About characters characters (code points) of text on each side of the byte offset at, on
/// one line: each run of white space (space, TAB, LF, VT, FF, CR) as one space, every other
/// character as the display rule shows it, "…" where the text goes on beyond, and mark
/// between the two sides. at is clamped to the text and moved back to a character's start.
std::string ContextAround(std::string_view text, std::int64_t at, int characters = 30,
                          std::string_view mark = {});

}  // namespace clausemill
