/*
 * Retells one parse step in sentences by running it again: GetNextWord takes the word and its
 * delimiters, then IsAbbreviation may rewrite them. ExplainWord keeps a copy of the scanner's
 * result before the second step, so it can say what changed. The final flags then choose the
 * closing line about the sentence or paragraph. Positions passed to the parser count from 1, while
 * start counts from 0.
 */
#include "report/word_explanation.h"

#include <algorithm>
#include <string>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"
#include "parsing/word_scanner.h"

namespace clausemill {

namespace {

// Curly quotes, because the delimiters shown inside them often hold straight ones.
std::string inQuotes(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

// The singular is built with "a ", so one must be a noun that takes that article. Callers pass a
// count of at least 1.
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    if (count == 1) return "a " + std::string(one);
    return std::to_string(count) + " " + std::string(many);
}

// Counts CR LF pairs only, stepping over both bytes of each: "\r\n\r\n" gives 2, and a lone CR or
// LF gives none.
std::size_t lineBreaksIn(std::string_view run) {
    std::size_t breaks = 0;
    for (std::size_t at = run.find("\r\n"); at != std::string_view::npos;
         at = run.find("\r\n", at + 2)) {
        ++breaks;
    }
    return breaks;
}

// "the delimiters “.” and a line break", "a space", "no delimiters", ...
std::string describeRun(std::string_view delims, std::string_view run) {
    std::string said;
    if (delims.empty()) {
        // Nothing but line breaks, or the end of the text.
    } else if (std::all_of(delims.begin(), delims.end(), [](char c) { return c == ' '; })) {
        said = counted(delims.size(), "space", "spaces");
    } else {
        said = "the delimiters " + inQuotes(delims);
    }
    // Breaks are counted in the raw run because delims has lost its CR and LF: the run ".\r\n"
    // reads as the delimiters “.” and a line break.
    const std::size_t breaks = lineBreaksIn(run);
    if (breaks > 0) {
        if (!said.empty()) said += " and ";
        said += counted(breaks, "line break", "line breaks");
    }
    return said.empty() ? "no delimiters" : said;
}

// '\0' means that no sentence ender is left, as happens when the only period has moved into the
// abbreviation.
char firstSentenceEnder(std::string_view delims) {
    const auto ender = std::find_if(delims.begin(), delims.end(), isSentenceEnder);
    return ender == delims.end() ? '\0' : *ender;
}

// runStart and P both count from 1, and P is just past the run. For "etc. and", runStart 4 and P 6
// give substr(3, 2), the period and the space.
std::string_view runAfter(std::string_view text, std::int32_t runStart, std::int32_t P) {
    return text.substr(static_cast<std::size_t>(runStart - 1),
                       static_cast<std::size_t>(P - runStart));
}

}  // namespace

std::string ExplainWord(std::string_view text, std::int32_t start,
                        const AbbreviationList& abbreviations) {
    // The order matters: the sign is tested before the cast, and the size before the byte is read.
    // start must be a word's first byte, since from the middle only the rest of the word would be
    // scanned.
    if (start < 0 || static_cast<std::size_t>(start) >= text.size() ||
        !isWordByte(text[static_cast<std::size_t>(start)])) {
        return {};
    }
    // The scanner's step from the word's first byte, then the abbreviation step as the parse
    // run takes it.
    std::int32_t P = start + 1;
    std::string word;
    std::string delims;
    bool EOS = false;
    bool EOP = false;
    GetNextWord(text, P, word, delims, EOS, EOP);
    // IsAbbreviation overwrites word, delims, P and both flags, so the scanner's own result has to
    // be copied first.
    const std::string foundWord = word;
    const std::string foundDelims = delims;
    const std::int32_t foundRunStart = start + 1 + static_cast<std::int32_t>(word.size());
    const std::string_view foundRun = runAfter(text, foundRunStart, P);

    // Kept in a variable because EOS and delims may no longer give the same answer after the call.
    const bool resolverAsked = AbbreviationStepApplies(EOS, delims);
    std::int32_t entry = -1;
    if (resolverAsked) IsAbbreviation(abbreviations, text, P, word, delims, EOS, EOP, entry);
    // An entry can be found without a rebuild, when the word alone is already listed; then the
    // word stays as it was.
    const bool rebuilt = entry >= 0 && word != foundWord;
    const std::int32_t runStart = start + 1 + static_cast<std::int32_t>(word.size());
    const std::string_view run = runAfter(text, runStart, P);

    std::string said = "The scanner found the word " + inQuotes(foundWord) + " followed by " +
                       describeRun(foundDelims, foundRun) + ".";

    if (rebuilt) {
        said.append("\n").append(inQuotes(foundWord)).append(" + ");
        // A rebuilt word begins with the scanned one, so the rest is what the entry added: “etc” +
        // “.” for “etc.”.
        said.append(inQuotes(word.substr(foundWord.size())));
        said.append(" became the abbreviation ").append(inQuotes(word));
        said.append(" (the list entry ").append(inQuotes(abbreviations[entry]));
        said.append(" matched), followed by ").append(describeRun(delims, run)).append(".");
    } else if (entry >= 0) {
        said.append("\n").append(inQuotes(word));
        said.append(" is itself in the abbreviation list (entry ");
        said.append(inQuotes(abbreviations[entry]));
        said.append("), so the abbreviation step changed nothing.");
    } else if (resolverAsked) {
        said += "\nNo entry of the abbreviation list matches the text here, so the abbreviation "
                "step changed nothing.";
    }

    const bool blankLine = run.find(ParagraphBreak) != std::string_view::npos;
    const char ender = firstSentenceEnder(delims);
    if (EOP) {
        said += "\nThe sentence and the paragraph end here: ";
        // Without a rebuild, EOP implies an ender in delims, so '\0' is never quoted here.
        said += rebuilt && ender == '\0'
                    ? "the abbreviation\u2019s final period is followed by a blank line."
                    : "the sentence ender " + inQuotes(std::string(1, ender)) +
                          " is followed by a blank line.";
    } else if (EOS) {
        said += "\nThe sentence ends here: the delimiters hold the sentence ender " +
                inQuotes(std::string(1, ender)) + ".";
        // EOS without EOP means the blank line came first, as in "end\r\n\r\n. Next".
        if (blankLine) {
            said += "\nThe blank line does not end the paragraph: no sentence ender comes "
                    "before it.";
        }
    } else if (rebuilt) {
        said += "\nThe period does not end the sentence: it belongs to the listed abbreviation " +
                inQuotes(word) + ".";
    } else if (blankLine) {
        said += "\nThe blank line does not end the paragraph: no sentence ender comes before it.";
    } else {
        said += "\nThe sentence goes on: the delimiters hold no \u201C.\u201D, \u201C!\u201D or "
                "\u201C?\u201D.";
    }
    return said;
}

}  // namespace clausemill
