#pragma once
// The heads and tails of the documents written in the report's look: the HTML page and the RTF
// document of the renderings, and the HTML fragment and RTF document the window's Copy puts on
// the clipboard. One place, so their fonts and colours cannot drift apart: the window's
// report is Arial at 13 pixels, paragraph headings blue (0, 0, 255), sentence headings and
// word lines green (0, 128, 0), delimiter runs red (255, 0, 0) and bold.

#include <string>
#include <string_view>

#include "report/report_pane.h"

namespace clausemill::document_heads {

// RTF. Colour 1 blue, 2 green, 3 red; the first entry, empty, is the reader's default colour.
// \fs20 is 10 pt, the nearest to the window's 13 pixels.
inline constexpr std::string_view RtfStart = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
inline constexpr std::string_view RtfFontTable = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}";
inline constexpr std::string_view RtfColorTable =
    "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}";
inline constexpr std::string_view RtfPlainText = "\\pard\\plain\\f0\\fs20";
inline constexpr std::string_view RtfEnd = "}";

/// The colour table's entry for a report colour: \cf1 blue, \cf2 green, \cf3 red; 0, the
/// reader's default, for any other.
constexpr int RtfColorIndex(Color color) {
    return color == Blue ? 1 : color == Green ? 2 : color == Red ? 3 : 0;
}

/// The rendering's RTF head, up to the first line: the tables on lines of their own, then the
/// title, already escaped as RTF text.
inline void AppendRtfDocumentHead(std::string& out, std::string_view escapedTitle) {
    out.append(RtfStart).append("\n").append(RtfFontTable).append("\n");
    out.append(RtfColorTable).append("\n{\\info{\\title ").append(escapedTitle);
    out.append(" - Clausemill report}}\n").append(RtfPlainText).append("\n");
}

// HTML. Green is the report block's colour, so only paragraph headings and delimiter runs need
// an element. A newline right after <pre> is dropped by every HTML parser, so the first report
// line can start on a line of its own.
inline constexpr std::string_view HtmlPageBeforeTitle =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"Clausemill\">\n"
    "<title>";
inline constexpr std::string_view HtmlPageAfterTitle =
    " - Clausemill report</title>\n"
    "<style>\n"
    "body { margin: 0; background: #ffffff; }\n"
    "pre.report { margin: 4px; font-family: Arial, \"Liberation Sans\", sans-serif;"
    " font-size: 13px; color: #008000; white-space: pre; }\n"
    "pre.report .paragraph { color: #0000ff; }\n"
    "pre.report b { color: #ff0000; font-weight: bold; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<pre class=\"report\">\n";
inline constexpr std::string_view HtmlPageEnd = "</pre>\n</body>\n</html>\n";

/// The clipboard's HTML: one block of spans, each styled in place (pasted HTML loses a page's
/// style sheet), in the RTF's 10 pt.
inline constexpr std::string_view HtmlClipStart =
    "<pre style=\"font-family: Arial, 'Liberation Sans', sans-serif; font-size: 10pt\">";
inline constexpr std::string_view HtmlClipEnd = "</pre>";

}  // namespace clausemill::document_heads
