/*
 * Copies a delimiter run without its line breaks, and tells whether a run holds a byte above 32.
 */
#include "parsing/word_record.h"

#include <algorithm>

namespace clausemill {

void AppendDelims(std::string& out, std::string_view run) {
    while (!run.empty()) {
        // With no line break left, find_first_of gives npos; min turns it into the run's size.
        const std::size_t lineBreak = std::min(run.find_first_of("\r\n"), run.size());
        out.append(run.substr(0, lineBreak));
        run.remove_prefix(lineBreak);
        while (!run.empty() && (run.front() == '\r' || run.front() == '\n')) run.remove_prefix(1);
    }
}

bool ShowsDelims(std::string_view run) {
    return std::any_of(run.begin(), run.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
}

}  // namespace clausemill
