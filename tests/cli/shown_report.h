#pragma once
// What a terminal shows of clausemill-report's output: lines, and for each byte of a line the
// SGR colour code and bold that are in force, read back from the escape sequences. Held
// against the in-memory pane's runs, so window and command line cannot drift apart.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "report/memory_report_pane.h"

namespace clausemill::testing_support {

struct Look {
    int color = 0;  // SGR code, 0 for the default
    bool bold = false;
    friend bool operator==(Look, Look) = default;
};

struct ShownLine {
    std::string text;
    std::vector<Look> looks;  // one per byte of text
    friend bool operator==(const ShownLine&, const ShownLine&) = default;
};

inline void PrintTo(const ShownLine& line, std::ostream* os) {
    *os << '"' << line.text << "\" looks";
    for (Look look : line.looks) *os << ' ' << look.color << (look.bold ? "b" : "");
}

/// Splits output at "\n" (every line must end in one) and applies SGR sequences; any other
/// escape sequence is a test failure. Each line must end with the terminal back at its default
/// look when coloured is set.
inline std::vector<ShownLine> ReadShownReport(std::string_view output, bool coloured) {
    std::vector<ShownLine> lines;
    Look look;
    ShownLine line;
    for (std::size_t k = 0; k < output.size(); ++k) {
        const char c = output[k];
        if (c == '\n') {
            if (coloured) {
                EXPECT_EQ(look, Look{}) << "line " << lines.size() << " not reset";
            }
            lines.push_back(std::move(line));
            line = ShownLine{};
            continue;
        }
        if (c != '\x1b') {
            line.text.push_back(c);
            line.looks.push_back(look);
            continue;
        }
        const std::size_t end = output.find('m', k);
        if (end == std::string_view::npos || k + 1 >= output.size() || output[k + 1] != '[') {
            ADD_FAILURE() << "not an SGR sequence at byte " << k;
            return lines;
        }
        const std::string_view params = output.substr(k + 2, end - k - 2);
        std::size_t from = 0;
        while (from <= params.size()) {
            const std::size_t semi = std::min(params.find(';', from), params.size());
            const std::string code(params.substr(from, semi - from));
            if (code == "0" || code.empty()) look = Look{};
            else if (code == "1") look.bold = true;
            else if (code == "31" || code == "32" || code == "34") look.color = std::stoi(code);
            else ADD_FAILURE() << "unexpected SGR code '" << code << "'";
            from = semi + 1;
        }
        k = end;
    }
    EXPECT_TRUE(line.text.empty()) << "output does not end in a line break";
    return lines;
}

/// The report lines of the pane as the command line must show them (the final empty line
/// after the last CR LF is not a line of its own).
inline std::vector<ShownLine> ShownFromPane(const MemoryReportPane& pane, bool coloured) {
    auto codeOf = [](Color color) {
        return color == Blue ? 34 : color == Green ? 32 : color == Red ? 31 : 0;
    };
    std::vector<ShownLine> lines;
    for (std::int64_t k = 0; k + 1 < pane.LineCount(); ++k) {
        ShownLine line;
        line.text = std::string(pane.Line(k));
        for (std::size_t b = 0; b < line.text.size(); ++b) {
            const TextFormat format =
                pane.FormatAt(pane.LineStart(k) + static_cast<std::int64_t>(b));
            line.looks.push_back(coloured ? Look{codeOf(format.color), format.bold} : Look{});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace clausemill::testing_support
