#pragma once
// Tab-separated values: a header line of the field names, then one line per word with the
// fields of JSON Lines (see docs/formats.md); eos and eop as 0 or 1.

#include <memory>
#include <string>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

/// Appends text as a TSV field: backslash, TAB, LF and CR as \\ \t \n \r; every other
/// character the display rule would not show as itself as \uXXXX (\UXXXXXXXX above U+FFFF),
/// so nothing reaches a terminal raw; a byte that is not UTF-8 as \xHH. Backslashes being
/// doubled, a reader undoes each escape without ambiguity and gets the text back exactly.
void AppendTsvField(std::string& out, std::string_view text);

}  // namespace clausemill
