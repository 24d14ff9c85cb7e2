/*
 * Holds the start-up text as one compile-time constant and hands out a view of it. The adjacent
 * literals join into a single string, so a line break exists only where a literal spells out \r\n;
 * a line added without it runs into the next one. A literal of \r\n alone makes the empty line
 * between paragraphs, because it follows the break that closes the line above. The wording
 * describes the buttons, the report's colours and the scanner's rules, so a change to any of those
 * has to be carried over here by hand.
 */
#include "ui/sample_text.h"

namespace clausemill {

namespace {

// One literal per line, so the line structure shows here as it does in the pane.
constexpr std::string_view kSampleText =
    "This is Clausemill, a small program that shows how a text scanner works.  It \r\n"
    "reads the text in this pane, splits it into paragraphs, sentences and words, \r\n"
    "and lists every one of them, numbered, in the report pane on the right.  You \r\n"
    "may keep this sample, type or paste a text of your own, or load a text file \r\n"
    "from disk.  Then press \"Parse text\" and see what the scanner has found.\r\n"
    "\r\n"
    "A word, for the scanner, is a run of letters, digits and underscores, so that \r\n"
    "\"ABC\", \"route_66\" and \"1999\" are words of their own.  Everything else is a \r\n"
    "delimiter: spaces, commas, quotation marks, dashes (and brackets [like these] \r\n"
    "too), line breaks, etc.  Note that this sentence runs on, because the period \r\n"
    "after \"etc.\" belongs to the abbreviation and so does not end the sentence.\r\n"
    "\r\n"
    "A sentence ends at a word whose delimiters hold a period, an exclamation \r\n"
    "point or a question mark.  Is that all?  Not quite!  A period that belongs to \r\n"
    "a known abbreviation, e.g. the one in \"Mr.\" or in \"Dr.\", ends no sentence.  \r\n"
    "So when Mr. Brown calls on Dr. Green, the scanner counts a single sentence \r\n"
    "(not three of them), and a score such as \"3 vs. 2\" stays in one piece.\r\n"
    "\r\n"
    "A paragraph ends where a sentence has ended and the delimiters after it also \r\n"
    "hold an empty line, that is two line breaks in a row.  A single line break \r\n"
    "inside a paragraph is just one more delimiter, which is why the lines of this \r\n"
    "pane may be broken anywhere without changing the number of sentences or \r\n"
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
    "loads a text file in place of this sample.  \"Select Abbreviation file\" puts \r\n"
    "the lines of a text file of your own (one abbreviation on each line) in place \r\n"
    "of the built-in list; it does not parse again.  \"Parse text\" runs the scanner \r\n"
    "over whatever this pane holds right now, edits included, and fills the report.\r\n"
    "\r\n"
    "In the report, paragraph numbers are blue, sentence numbers and words are \r\n"
    "green, and the delimiters after each word are red and bold, so that you can \r\n"
    "see exactly which characters the scanner put between two words.  A run of \r\n"
    "delimiters that holds nothing but spaces is not shown at all.  Try a few \r\n"
    "sentences of your own (with quotes, brackets, numbers, etc.) and compare the \r\n"
    "two panes line by line to learn how the scanner reads a text.  Have fun.\r\n"
    "\r\n";

}  // namespace

// Returns a view, not a copy: the characters are a string literal with static storage, so the view
// stays valid for the whole run and callers may keep it without owning anything. Its length was
// measured up to the terminating null, which is not part of the view; a null character written
// into the text would cut the sample short there. Each of the paragraphs, the last included,
// closes with a period and an empty line, which is what the text itself gives as the rule for a
// paragraph's end.
std::string_view SampleText() { return kSampleText; }

}  // namespace clausemill
