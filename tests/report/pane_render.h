#pragma once
// Renders a MemoryReportPane as one string that shows its exact text and every format run:
// each run opens with a tag, a letter for the colour (k black, b blue, g green, r red, ? any
// other), upper case when bold, so "{g}word  {R}.{g}\n" is a green word line with a red bold
// period. A CR LF inside one run shows as "\n"; any other CR or LF shows as "\r" or "\n" written
// out with a backslash, so lone line-break bytes and runs that split a CR LF stay visible.

#include <cctype>
#include <string>
#include <string_view>

#include "report/memory_report_pane.h"

namespace clausemill::testing_support {

inline char colorLetter(Color color) {
    if (color == Black) return 'k';
    if (color == Blue) return 'b';
    if (color == Green) return 'g';
    if (color == Red) return 'r';
    return '?';
}

inline std::string formatTag(TextFormat format) {
    const char letter = colorLetter(format.color);
    return {'{', format.bold ? static_cast<char>(std::toupper(letter)) : letter, '}'};
}

inline std::string renderPane(const MemoryReportPane& pane) {
    const std::string_view text = pane.Text();
    const auto& runs = pane.Runs();
    std::string out;
    std::size_t run = 0;
    auto runStartsAt = [&](std::size_t i) { return run < runs.size() && runs[run].start == i; };
    for (std::size_t i = 0; i < text.size();) {
        if (runStartsAt(i)) out += formatTag(runs[run++].format);
        const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crLf && !runStartsAt(i + 1)) {
            out += '\n';
            i += 2;
            continue;
        }
        if (text[i] == '\r') out += "\\r";
        else if (text[i] == '\n') out += "\\n";
        else out += text[i];
        ++i;
    }
    if (run != runs.size()) out += "{runs past the end}";
    return out;
}

}  // namespace clausemill::testing_support
