#pragma once

#include <string_view>

namespace clausemill {

/// The text the window starts with, and the one the command line reads when given no file:
/// eight paragraphs about the tool itself, 49 lines each ended by CR LF (the empty lines
/// between paragraphs and the final empty line included). It uses abbreviations of the built-in
/// list, quotes, brackets and double spaces after periods, so that a first "Parse text" shows
/// every part of the report.
std::string_view SampleText();

}  // namespace clausemill
