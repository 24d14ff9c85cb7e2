#pragma once

#include <string_view>

namespace clausemill {

/// The input pane's text at start-up: eight paragraphs about the tool itself, 49 lines each
/// ended by CR LF (the empty lines between paragraphs and the final empty line included). It
/// uses abbreviations of the built-in list, quotes, brackets and double spaces after periods,
/// so that a first "Parse text" shows every part of the report.
std::string_view SampleText();

}  // namespace clausemill
