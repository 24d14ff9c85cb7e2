#pragma once
// The report as an RTF document: Arial 10 pt, a colour table of the report's blue, green and
// red, delimiter runs bold; one RTF paragraph per report line. Only ASCII is written: every
// other character as a \uN escape (surrogate pairs above U+FFFF), after the display rule
// (TAB as its symbol), so word processors show what the window shows.

#include <memory>
#include <string>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

/// Appends text as RTF text: \ { } escaped, every character as the display rule shows it
/// (TAB as its symbol), the non-ASCII ones as \uN? (N the UTF-16 unit as a signed 16-bit
/// number; one fallback character, as \uc1 declares).
void AppendRtfText(std::string& out, std::string_view text);

}  // namespace clausemill
