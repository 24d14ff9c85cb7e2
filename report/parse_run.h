#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace clausemill {

class AbbreviationList;
class ReportPane;

/// The report's line texts: a paragraph or a sentence heading, followed by its number, or a
/// word line: the indent, the word, the trail and the word's delimiters.
inline constexpr std::string_view ParagraphHeading = "Paragraph number ";
inline constexpr std::string_view SentenceHeading = "     Sentence number ";
inline constexpr std::string_view WordIndent = "               ";  // fifteen spaces
inline constexpr std::string_view WordTrail = "  ";

/// Writes the numbered, colour-coded report of text into pane, from scratch: blue paragraph
/// headings, green sentence headings and word lines, each word's delimiters in red bold when
/// they hold a visible byte. Ends with the caret at 0, scrolled into view. When the pane fills
/// up, the ReportPaneFullError propagates and the pane keeps what was written.
void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane);

/// A stretch of the parsed text: byte offset from 0 and length.
struct SourceSpan {
    std::int32_t start = 0;
    std::int32_t length = 0;
    friend constexpr bool operator==(SourceSpan, SourceSpan) = default;
};
static_assert(sizeof(SourceSpan) == 8);  // two integers a report line

/// The same run, also recording where each report line came from: lineSources[i] is the
/// stretch of text that line i of the report (counted from 0) stands for. A word line covers
/// its word and the whole delimiter run after it, line breaks included; a sentence heading
/// covers the sentence from its first word to the end of its last word's run, a paragraph
/// heading likewise the paragraph. A heading with no words yet is empty, at the offset where
/// the next word would have begun. lineSources is replaced; when the pane fills up it holds
/// spans for no more lines than were written.
void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>& lineSources);

/// What a report line is.
enum class ReportLineKind : std::uint8_t { Paragraph, Sentence, Word };

/// The same run, also recording what each line is: lineKinds[i] for line i, as lineSources.
void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>& lineSources, std::vector<ReportLineKind>& lineKinds);

}  // namespace clausemill
