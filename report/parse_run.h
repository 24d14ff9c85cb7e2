#pragma once

#include <string_view>

namespace clausemill {

class AbbreviationList;
class ReportPane;

/// Writes the numbered, colour-coded report of text into pane, from scratch: blue paragraph
/// headings, green sentence headings and word lines, each word's delimiters in red bold when
/// they hold a visible byte. Ends with the caret at 0, scrolled into view. When the pane fills
/// up, the ReportPaneFullError propagates and the pane keeps what was written.
void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane);

}  // namespace clausemill
