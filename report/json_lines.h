#pragma once
// JSON Lines: one object per word, one a line, in UTF-8 (see docs/formats.md):
//   {"paragraph":1,"sentence":1,"word":"Mr.","delimiters":" ","start":0,"end":4,"eos":false,"eop":false}
// start and end are code point offsets into the input as decoded (see piece_offsets.h).

#include <memory>
#include <string>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

/// Appends text as a JSON string, quotes included. The text's characters are kept exactly, but
/// every character the display rule would not show as itself (controls, bidi marks, line
/// separators, invisible format characters, noncharacters) is written as a \uXXXX escape (a
/// surrogate pair above U+FFFF; \b \t \f \n \r for those five), so nothing reaches a terminal
/// raw. A byte that is not UTF-8 cannot be carried by JSON and is written as \ufffd.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace clausemill
