#pragma once
// The report as text for a terminal, a pipe or a file: the report's lines, each ended by "\n",
// every character shown by the display rule (TAB kept), and with colour the report's look in
// ANSI SGR codes: blue 34, green 32, red bold 31;1, and a reset before every line break.

#include <memory>

#include "report/rendering.h"

namespace clausemill {

/// The report, coloured or not; the table's factory (output_formats.h) takes the colour from
/// its options.
std::unique_ptr<Rendering> MakeReportTextRendering(bool color);

}  // namespace clausemill
