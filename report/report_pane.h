#pragma once
// The operations the parse run needs from a report pane: a rich text view with a caret, an
// insertion colour and style, and a character count in which a line break counts as two.

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace clausemill {

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color Black{0, 0, 0};
inline constexpr Color Blue{0, 0, 255};
inline constexpr Color Green{0, 128, 0};
inline constexpr Color Red{255, 0, 0};

/// Raised by AppendLine when the pane cannot take the whole line. what() is the exact text
/// "RichEdit line insertion error".
class ReportPaneFullError : public std::runtime_error {
public:
    ReportPaneFullError() : std::runtime_error("RichEdit line insertion error") {}
};

/// Positions count bytes of the report's UTF-8 text from 0; every line ends in CR LF.
class ReportPane {
public:
    virtual ~ReportPane() = default;

    /// Removes all text; the caret goes to 0 with black, regular insertion format.
    virtual void Clear() = 0;
    /// Set the format that text inserted at the caret gets, until the caret moves.
    virtual void SetColor(Color color) = 0;
    virtual void SetBold(bool bold) = 0;
    /// Adds text and CR LF at the end with the insertion format; the caret ends after the line
    /// break. Throws ReportPaneFullError, adding nothing, when the whole line does not fit.
    virtual void AppendLine(std::string_view text) = 0;
    virtual std::int64_t TextLength() const = 0;
    /// Collapses the selection at position; the insertion format becomes that of the byte
    /// before it (the pane's default format at 0).
    virtual void SetCaret(std::int64_t position) = 0;
    /// Inserts text at the caret with the insertion format; the caret ends after it. Takes only
    /// what fits within the capacity and raises nothing, like the control it stands for.
    virtual void InsertAtCaret(std::string_view text) = 0;
    /// Brings the caret's line into view.
    virtual void ScrollCaretIntoView() = 0;
};

}  // namespace clausemill
