#pragma once
// The report as one self-contained HTML5 page, as the window shows it: the same lines in one
// preformatted block, paragraph headings blue, sentence headings and word lines green,
// delimiter runs red and bold, every character shown by the display rule (TAB as its symbol)
// and escaped. No script, no external resource; the title names the input.

#include <memory>
#include <string>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

/// Appends text as HTML character data (fit for an attribute value too): & < > " ' as
/// character references, every other character as the display rule shows it, TAB as its
/// symbol.
void AppendHtmlText(std::string& out, std::string_view text);

}  // namespace clausemill
