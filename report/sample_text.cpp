/*
 * Holds the sample as one compile-time string and hands out a view of it. The compiler joins the
 * adjacent literals with nothing in between, so each line has to bring its own CR LF; a literal
 * without it would run into the next line. The text is plain ASCII, so byte offsets and character
 * offsets into it agree. It also explains the scanner, the buttons and the report's colours in
 * prose, and examples such as "3 vs. 2" rest on the abbreviation list, so a change to any of these
 * may call for a change here.
 */
#include "report/sample_text.h"

namespace clausemill {

namespace {

// One literal per line. Each line fits the input pane's width in its font (Arial 13 px), so the
// pane shows the lines as they are written here rather than wrapping them.
constexpr std::string_view kSampleText =
    "This is Clausemill, a small program that shows how a text scanner works.  \r\n"
    "It reads the text in this pane, splits it into paragraphs, sentences and \r\n"
    "words, and lists every one of them, numbered, in the report pane on the \r\n"
    "right.  You may keep this sample, type or paste a text of your own, or load \r\n"
    "a text file.  Then press \"Parse text\" to see what the scanner found.\r\n"
    "\r\n"
    "A word, for the scanner, is a run of letters, digits and underscores, so that \r\n"
    "\"ABC\", \"route_66\" and \"1999\" are words of their own.  Everything else is a \r\n"
    "delimiter: spaces, commas, quotation marks, dashes (and brackets [like \r\n"
    "these] too), line breaks, etc.  Note that this sentence runs on: the period \r\n"
    "after \"etc.\" is a part of the abbreviation, not the end of a sentence.\r\n"
    "\r\n"
    "A sentence ends at a word whose delimiters hold a period, an exclamation \r\n"
    "point or a question mark.  Is that all?  Not quite!  A period that belongs to a \r\n"
    "known abbreviation, e.g. the one in \"Mr.\" or in \"Dr.\", ends no sentence.  So \r\n"
    "when Mr. Brown calls on Dr. Green, the scanner counts a single sentence \r\n"
    "(not three of them), and a score such as \"3 vs. 2\" stays in one piece.\r\n"
    "\r\n"
    "A paragraph ends where a sentence has ended and the delimiters after it \r\n"
    "also hold an empty line, that is two line breaks in a row.  A single line break \r\n"
    "inside a paragraph is just one more delimiter, so the lines in this pane may \r\n"
    "be broken just anywhere without changing the count of sentences or \r\n"
    "paragraphs.  An empty line where no sentence has ended does not count.\r\n"
    "\r\n"
    "The work is done by two functions.  GetNextWord starts at a position in the \r\n"
    "text, skips whatever is not part of a word, collects the word and the run of \r\n"
    "delimiters after it, and tells whether that run ends a sentence or a \r\n"
    "paragraph.  It also hands back the position where the next call goes on, so \r\n"
    "the whole text is read from start to end in a single pass (word by word).\r\n"
    "\r\n"
    "IsAbbreviation is asked whenever the delimiters after a word begin with a \r\n"
    "period that ends a sentence.  It looks the word up in a sorted list of known \r\n"
    "abbreviations, e.g. \"i.e.\", \"U.S.\" or \"Jan.\", and when one of them matches \r\n"
    "the text at that point, it glues the pieces back together, so that e.g. comes \r\n"
    "out as a single word in the report instead of the two words \"e\" and \"g\".\r\n"
    "\r\n"
    "The three buttons below this pane do the rest.  \"Select a file to parse\" \r\n"
    "loads a text file in place of this sample.  \"Select Abbreviation file\" puts the \r\n"
    "lines of a text file of your own (one abbreviation on each line) in place of \r\n"
    "the built-in list; it does not parse again.  \"Parse text\" runs the scanner over \r\n"
    "whatever this pane holds right now, edits included, and fills the report.\r\n"
    "\r\n"
    "In the report, paragraph numbers are blue, sentence numbers and words \r\n"
    "are green, and the delimiters after each word are red and bold, so that you \r\n"
    "can see exactly which characters the scanner put between two words.  A \r\n"
    "run of delimiters that holds nothing but spaces is not shown at all.  Try a \r\n"
    "few sentences of your own (with quotes, brackets, numbers, etc.) and \r\n"
    "compare the two panes line by line to see how they were read.  Have fun.\r\n"
    "\r\n";

}  // namespace

// The view points into a string literal, which lives as long as the program: no call allocates,
// the result does not dangle, and a caller who wants to edit the text needs a copy. Its length was
// taken from the literal up to the first NUL, so a NUL written into the text would cut off
// everything after it; the closing NUL is not counted. The last bytes are CR LF CR LF, the end of
// the "Have fun." line and an empty line, which by the text's own rule ends the last paragraph
// like the others.
std::string_view SampleText() { return kSampleText; }

}  // namespace clausemill
