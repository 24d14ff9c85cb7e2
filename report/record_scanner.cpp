/*
 * Turns a text into word records batch by batch, so a caller can walk a long text with a small
 * buffer. The position, the numbers and the end flag persist between calls, so each batch resumes
 * where the last one stopped. Two helpers settle what a delimiter run shows.
 */
#include "report/record_scanner.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <string>

#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"

namespace clausemill {

// Copies the stretches between line breaks: a period, CR LF and a space come out as a period and a
// space.
void AppendDelims(std::string& out, std::string_view run) {
    while (!run.empty()) {
        const std::size_t lineBreak = std::min(run.find_first_of("\r\n"), run.size());
        out.append(run.substr(0, lineBreak));
        run.remove_prefix(lineBreak);
        while (!run.empty() && (run.front() == '\r' || run.front() == '\n')) run.remove_prefix(1);
    }
}

// Without the unsigned cast, bytes from 0x80 on would be negative where char is signed, and would
// not count as shown.
bool ShowsDelims(std::string_view run) {
    return std::any_of(run.begin(), run.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
}

RecordScanner::RecordScanner(std::string_view text, const AbbreviationList& abbreviations,
                             ParseNumbers first)
    : text_(text), abbreviations_(abbreviations), numbers_(first) {
    assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
}

std::size_t RecordScanner::Next(std::span<WordRecord> out) {
    std::size_t count = 0;
    bool EOS = false;
    bool EOP = false;
    while (!done_ && count < out.size()) {
        const std::int32_t before = P_;
        if (!GetNextResolvedWord(abbreviations_, text_, P_, word_, delims_, EOS, EOP)) {
            done_ = true;
            break;
        }
        // Only the text's first word can have skipped delimiters before it; every later scan
        // starts on the word the previous run stopped at.
        std::int32_t start = before - 1;
        while (!isWordByte(text_[static_cast<std::size_t>(start)])) ++start;
        WordRecord& record = out[count++];
        record.paragraph = numbers_.paragraph;
        record.sentence = numbers_.sentence;
        record.start = start;
        record.wordLength = static_cast<std::int32_t>(word_.size());
        // P_ counts from 1 and now stands on the next word. For "Hi. Yo" it is 5, so the run is 5
        // - 1 - 0 - 2 = 2 bytes.
        record.runLength = P_ - 1 - start - record.wordLength;
        record.eos = EOS;
        record.eop = EOP;
        // Comes after the record is filled, so a word that ends a sentence still carries that
        // sentence's number.
        numbers_ = NumbersAfter(record);
    }
    return count;
}

}  // namespace clausemill
