#pragma once
// The link from the report's lines back to the text they were parsed from: which stretch of
// the input pane a line stands for, and what a word line's tooltip says about it. It follows
// one parse until the input changes.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "ui/parsed_report.h"
#include "ui/utf16_offsets.h"

namespace clausemill {

class ReportTrace {
public:
    /// Follows parse (its text is what the input pane holds) until clear().
    void follow(std::shared_ptr<const ParsedReport> parse);
    void clear();
    bool following() const { return parse_ != nullptr; }

    /// The stretch of the input pane that report line (from 0) stands for, as a document's
    /// character offsets [first, second), without the line breaks that close it; nullopt for
    /// a line the parse did not write, or when nothing is followed.
    std::optional<std::pair<std::int64_t, std::int64_t>> sourceOf(std::int64_t line);

    /// How the parse read the word of report line, with the text's control and bidi
    /// characters shown as the report shows them; empty for headings and for lines the parse
    /// did not write.
    QString toolTipOf(std::int64_t line) const;

private:
    std::shared_ptr<const ParsedReport> parse_;
    Utf16Offsets offsets_;
};

}  // namespace clausemill
