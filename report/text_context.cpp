#include "report/text_context.h"

#include <algorithm>

#include "report/display_rule.h"

namespace clausemill {

namespace {

bool isSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Appends text[from, to) with runs of white space as one space and the rest by the display
/// rule.
void appendOneLine(std::string& out, std::string_view text, std::size_t from, std::size_t to) {
    while (from < to) {
        if (isSpaceByte(text[from])) {
            out.push_back(' ');
            while (from < to && isSpaceByte(text[from])) ++from;
            continue;
        }
        std::size_t end = from;
        while (end < to && !isSpaceByte(text[end])) ++end;
        AppendDisplayed(out, text.substr(from, end - from));
        from = end;
    }
}

}  // namespace

std::string ContextAround(std::string_view text, std::int64_t at, int characters,
                          std::string_view mark) {
    std::size_t place = static_cast<std::size_t>(
        std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(text.size())));
    while (place > 0 && place < text.size() && continuesCharacter(text[place])) --place;

    // A run of white space counts as the one space it is shown as.
    std::size_t from = place;
    for (int taken = 0; from > 0 && taken < characters; ++taken) {
        if (isSpaceByte(text[from - 1])) {
            while (from > 0 && isSpaceByte(text[from - 1])) --from;
        } else {
            --from;
            while (from > 0 && continuesCharacter(text[from])) --from;
        }
    }
    std::size_t to = place;
    for (int taken = 0; to < text.size() && taken < characters; ++taken) {
        if (isSpaceByte(text[to])) {
            while (to < text.size() && isSpaceByte(text[to])) ++to;
        } else {
            ++to;
            while (to < text.size() && continuesCharacter(text[to])) ++to;
        }
    }

    std::string shown;
    // One allocation for the common case (a few symbols more only grow it once): a suggestion
    // of every distinct word makes millions of these side by side.
    shown.reserve(to - from + mark.size() + 2 * sizeof("\u2026"));
    if (from > 0) shown += "\u2026";
    appendOneLine(shown, text, from, place);
    shown += mark;
    appendOneLine(shown, text, place, to);
    if (to < text.size()) shown += "\u2026";
    return shown;
}

}  // namespace clausemill
