// The scanner and the resolver over arbitrary bytes. Two walks over the same text: the plain
// scanner and the parse run's resolved walk, each step against the plain model of
// parse_model.h, which says which entry must match. For both, the words and their delimiter
// runs, with the removed CR and LF put back, must give the text from its first word on:
// nothing lost, nothing invented.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"
#include "parsing/word_scanner.h"
#include "testing/parse_model.h"

namespace clausemill::fuzz {
namespace {

bool isLineBreakByte(char c) { return c == '\r' || c == '\n'; }

// 1-based position of the text's last word byte, 0 when it has none.
std::int32_t lastWordByte(std::string_view S) {
    std::size_t i = S.size();
    while (i > 0 && !isWordByte(S[i - 1])) --i;
    return static_cast<std::int32_t>(i);
}

std::size_t firstWordByte(std::string_view S) {
    std::size_t i = 0;
    while (i < S.size() && !isWordByte(S[i])) ++i;
    return i;
}

// The run as it stands in the text, against what the step returned: Delims is the run without
// its CR and LF, and holds no CR, LF or word byte.
void checkRun(std::string_view run, const std::string& Delims) {
    std::string kept;
    for (char c : run) {
        check(!isWordByte(c), "a word byte inside a delimiter run");
        if (!isLineBreakByte(c)) kept.push_back(c);
    }
    check(kept == Delims, "Delims is not the run without its line breaks");
}

// Sentence and paragraph ends as the rules say, read directly off the run.
void checkFlags(std::string_view S, std::size_t runStart, std::size_t runEnd, bool EOS,
                bool EOP) {
    bool sentence = false;
    bool paragraph = false;
    for (std::size_t i = runStart; i < runEnd; ++i) {
        if (isSentenceEnder(S[i])) sentence = true;
        if (sentence && S.substr(i, ParagraphBreak.size()) == ParagraphBreak) paragraph = true;
    }
    check(EOS == sentence, "EOS differs from the run's sentence enders");
    check(EOP == paragraph, "EOP differs from the run's paragraph breaks");
}

void plainWalk(std::string_view S) {
    const auto end = static_cast<std::int32_t>(S.size()) + 1;
    std::int32_t P = 1;
    std::string Word = "kept";
    std::string Delims = "kept";
    bool EOS = true;
    bool EOP = true;
    std::size_t covered = firstWordByte(S);
    const std::int32_t last = lastWordByte(S);  // 0-based: what the walk has given back so far
    while (true) {
        const std::int32_t before = P;
        const bool hasWordLeft = P <= last;
        const std::string oldWord = Word;
        const std::string oldDelims = Delims;
        std::int32_t modelP = P;
        std::string modelWord = Word;
        std::string modelDelims = Delims;
        bool modelEOS = EOS;
        bool modelEOP = EOP;
        const bool modelFound =
            model::getNextWord(S, modelP, modelWord, modelDelims, modelEOS, modelEOP);
        const bool found = GetNextWord(S, P, Word, Delims, EOS, EOP);
        check(found == modelFound && P == modelP && Word == modelWord && Delims == modelDelims &&
                  EOS == modelEOS && EOP == modelEOP,
              "GetNextWord differs from the model");
        check(found == hasWordLeft, "GetNextWord's result differs from the word bytes left");
        if (!found) {
            check(P == end, "P is not Length(S) + 1 after the last word");
            check(!EOS && !EOP, "flags set although no word was found");
            check(Word == oldWord && Delims == oldDelims, "Word or Delims changed without a word");
            break;
        }
        check(P > before && P <= end, "P did not move forward within the text");
        check(!Word.empty(), "empty Word");
        for (char c : Word) check(isWordByte(c), "a delimiter byte inside Word");
        check(!EOP || EOS, "EOP without EOS");
        check(S.substr(covered, Word.size()) == Word, "Word is not the text at the word's start");
        const std::size_t runStart = covered + Word.size();
        const auto runEnd = static_cast<std::size_t>(P - 1);
        check(runStart <= runEnd, "P stopped inside the word");
        checkRun(S.substr(runStart, runEnd - runStart), Delims);
        checkFlags(S, runStart, runEnd, EOS, EOP);
        check(runEnd == S.size() || isWordByte(S[runEnd]), "the run stopped before a delimiter");
        covered = runEnd;
    }
    check(covered == S.size(), "the walk did not reach the text's end");
}

// The parse run's walk, each step also taken by the model and by GetNextWord with
// IsAbbreviation, which tells the entry that decided.
void resolvedWalk(std::string_view S, const AbbreviationList& list) {
    const auto end = static_cast<std::int32_t>(S.size()) + 1;
    std::int32_t P = 1;
    std::string Word;
    std::string Delims;
    bool EOS = false;
    bool EOP = false;
    std::int32_t modelP = 1;
    std::string modelWord;
    std::string modelDelims;
    bool modelEOS = false;
    bool modelEOP = false;
    std::size_t covered = firstWordByte(S);
    const std::int32_t last = lastWordByte(S);
    while (true) {
        const std::int32_t before = P;
        const bool hasWordLeft = P <= last;

        std::int32_t modelEntry = -1;
        const bool modelFound = model::getNextResolvedWord(list, S, modelP, modelWord,
                                                           modelDelims, modelEOS, modelEOP,
                                                           modelEntry);
        std::int32_t stepP = P;
        std::string stepWord;
        std::string stepDelims;
        bool stepEOS = false;
        bool stepEOP = false;
        std::int32_t entry = -1;
        if (GetNextWord(S, stepP, stepWord, stepDelims, stepEOS, stepEOP) && stepEOS &&
            stepDelims.starts_with('.')) {
            IsAbbreviation(list, S, stepP, stepWord, stepDelims, stepEOS, stepEOP, entry);
        }
        const bool found = GetNextResolvedWord(list, S, P, Word, Delims, EOS, EOP);
        check(found == modelFound && P == modelP && Word == modelWord && Delims == modelDelims &&
                  EOS == modelEOS && EOP == modelEOP,
              "the resolved walk differs from the model");
        check(entry == modelEntry, "IsAbbreviation's entry differs from the model's");
        check(!found || (stepP == P && stepWord == Word && stepDelims == Delims &&
                         stepEOS == EOS && stepEOP == EOP),
              "GetNextResolvedWord differs from GetNextWord and IsAbbreviation");

        check(found == hasWordLeft, "the resolved walk's result differs from the word bytes left");
        if (!found) {
            check(P == end, "P is not Length(S) + 1 after the resolved walk's last word");
            break;
        }
        check(P > before && P <= end, "P did not move forward in the resolved walk");
        check(!Word.empty(), "empty Word in the resolved walk");
        check(!EOP || EOS, "EOP without EOS in the resolved walk");
        check(S.substr(covered, Word.size()) == Word, "resolved Word is not the text there");
        const std::size_t runStart = covered + Word.size();
        const auto runEnd = static_cast<std::size_t>(P - 1);
        check(runStart <= runEnd, "P stopped inside the resolved word");
        checkRun(S.substr(runStart, runEnd - runStart), Delims);
        covered = runEnd;
    }
    check(covered == S.size(), "the resolved walk did not reach the text's end");
}

}  // namespace
}  // namespace clausemill::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    AbbreviationList list;
    const std::string_view text = fuzz::splitListAndText(fuzz::bytesOf(data, size), list);
    // The text ends where libFuzzer's buffer ends, so ASan sees any read past it.
    fuzz::plainWalk(text);
    fuzz::resolvedWalk(text, list);
    return 0;
}
