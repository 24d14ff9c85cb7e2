/*
 * Checks a scanner that hands out one word at a time together with the run of delimiters behind
 * it, and the byte classes that tell words from delimiters. Positions are 1-based and the same
 * variable goes back into the next call, so a scan is a chain of calls that ends when one returns
 * false with the position one past the text. A table of short texts pins exact results through
 * scanAll, and single tests pin what the caller's strings and flags hold between calls. Long
 * random texts are compared with referenceNextWord, placed by TextBeforeGuardPage so that reads
 * past the end fault.
 */
#include "parsing/word_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <ostream>
#include <random>

#include <sys/mman.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/char_classes.h"

namespace clausemill {
namespace {

// One scanner result: the word, its Delims, the flags and the position after the run.
struct WordSeen {
    std::string word;
    std::string delims;
    bool eos = false;
    // In the expected rows this is set only together with eos: a sentence ender has to come before
    // the blank line within the same run.
    bool eop = false;
    // Counts the line-break bytes that delims leaves out. In "line one\r\nline two" the word "one"
    // fills 6 to 8 and has empty delims, yet p is 11.
    std::int32_t p = 0;

    bool operator==(const WordSeen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ fails, so it has to stay in
// the namespace of WordSeen.
void PrintTo(const WordSeen& seen, std::ostream* out) {
    *out << "{'" << seen.word << "', '" << seen.delims << "', EOS " << seen.eos << ", EOP "
         << seen.eop << ", P " << seen.p << "}";
}

// The name and text are views and own nothing. The table fills them from string literals; a row
// built from a temporary std::string would dangle.
struct ScanCase {
    std::string_view name;
    std::string_view text;
    std::vector<WordSeen> expected;
};

// Scans the whole text from position 1; the position after the last call is in finalP.
std::vector<WordSeen> scanAll(std::string_view text, std::int32_t& finalP) {
    std::vector<WordSeen> seen;
    std::int32_t p = 1;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    while (GetNextWord(text, p, word, delims, eos, eop)) {
        // Stores copies of word and delims, since the next call writes over both strings.
        seen.push_back({word, delims, eos, eop, p});
    }
    // The call that returned false must also have cleared the flags, even when the last word ended
    // a sentence or a paragraph.
    EXPECT_FALSE(eos);
    EXPECT_FALSE(eop);
    finalP = p;
    return seen;
}

void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, GivesTheWordsDelimitersAndFlags) {
    const ScanCase& row = GetParam();
    std::int32_t finalP = 0;
    EXPECT_EQ(scanAll(row.text, finalP), row.expected);
    // Holds for a text without words too: the empty text leaves the position at 1, and the eight
    // delimiter bytes of the second row leave it at 9.
    EXPECT_EQ(finalP, static_cast<std::int32_t>(row.text.size()) + 1);
}

// Each expected position is the 1-based start of the next word, or size + 1 at the end. In the
// quote and question row, "?" at 4 sets eos, which lasts across the quote and the space, so the
// blank line at 7 to 10 sets eop and p becomes 11. The two rows that end in a blank line and in
// three bytes of one mark the boundary: with the break starting at 5, a text of 8 bytes still
// holds all four, one of 7 does not.
const ScanCase kScanCases[] = {
    {"empty_text", "", {}},
    {"only_delimiters", " \"(.)\"\r\n", {}},
    {"single_word", "Hello", {{"Hello", "", false, false, 6}}},
    {"repeated_enders_then_space",
     "Hello!!! World",
     {{"Hello", "!!! ", true, false, 10}, {"World", "", false, false, 15}}},
    {"ellipsis_then_question_too_near_the_end_for_a_blank_line",
     "Wait... what?",
     {{"Wait", "... ", true, false, 9}, {"what", "?", true, false, 14}}},
    {"period_before_blank_line_ends_paragraph",
     "end.\r\n\r\nNext",
     {{"end", ".", true, true, 9}, {"Next", "", false, false, 13}}},
    {"blank_line_without_ender_is_no_paragraph",
     "end\r\n\r\nNext",
     {{"end", "", false, false, 8}, {"Next", "", false, false, 12}}},
    {"blank_line_before_the_ender_is_no_paragraph",
     "Title\r\n\r\n. Next",
     {{"Title", ". ", true, false, 12}, {"Next", "", false, false, 16}}},
    {"blank_line_after_quote_and_question_ends_paragraph",
     "end?\" \r\n\r\nNext",
     {{"end", "?\" ", true, true, 11}, {"Next", "", false, false, 15}}},
    {"blank_line_at_very_end_ends_paragraph", "end.\r\n\r\n", {{"end", ".", true, true, 9}}},
    {"three_bytes_of_blank_line_at_end_are_no_paragraph",
     "end.\r\n\r",
     {{"end", ".", true, false, 8}}},
    {"lf_only_blank_line_is_no_paragraph",
     "end.\n\nNext",
     {{"end", ".", true, false, 7}, {"Next", "", false, false, 11}}},
    {"cr_only_blank_line_is_no_paragraph",
     "end.\r\rNext",
     {{"end", ".", true, false, 7}, {"Next", "", false, false, 11}}},
    {"single_line_break_vanishes_from_delims",
     "line one\r\nline two",
     {{"line", " ", false, false, 6},
      {"one", "", false, false, 11},
      {"line", " ", false, false, 16},
      {"two", "", false, false, 19}}},
    {"line_breaks_inside_a_run_keep_the_bytes_around_them",
     "a ,\r\n\t; b",
     {{"a", " ,\t; ", false, false, 9}, {"b", "", false, false, 10}}},
    {"apostrophe_splits_word",
     "It's",
     {{"It", "'", false, false, 4}, {"s", "", false, false, 5}}},
    {"leading_quote_is_skipped_and_reported_nowhere",
     "\"Hi,\" she said.",
     {{"Hi", ",\" ", false, false, 7},
      {"she", " ", false, false, 11},
      {"said", ".", true, false, 16}}},
    {"underscore_and_digits_are_word_bytes",
     "snake_case abc123",
     {{"snake_case", " ", false, false, 12}, {"abc123", "", false, false, 18}}},
    {"accented_letter_splits_word_and_stays_whole_in_delims",
     "caf\xC3\xA9s ok",
     {{"caf", "\xC3\xA9", false, false, 6},
      {"s", " ", false, false, 8},
      {"ok", "", false, false, 10}}},
    {"decimal_point_ends_sentence",
     "3.14",
     {{"3", ".", true, false, 3}, {"14", "", false, false, 5}}},
};

// Row names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scanner, ScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// A start inside a word gives the rest of that word and does not look back: from 3, "llo" fills 3
// to 5, the space is 6, and p ends at 7.
TEST(GetNextWord, StartsAtTheGivenPosition) {
    std::int32_t p = 3;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    ASSERT_TRUE(GetNextWord("Hello world", p, word, delims, eos, eop));
    EXPECT_EQ(word, "llo");
    EXPECT_EQ(delims, " ");
    EXPECT_EQ(p, 7);
}

// The strings and flags start with values a successful call could have left, so the test can tell
// untouched from cleared. The position still moves over the remaining ". " from 2 to 4.
TEST(GetNextWord, NoWordLeftKeepsWordAndDelimsAndClearsTheFlags) {
    std::int32_t p = 2;
    std::string word = "before";
    std::string delims = ". ";
    bool eos = true;
    bool eop = true;
    EXPECT_FALSE(GetNextWord("a. ", p, word, delims, eos, eop));
    EXPECT_EQ(p, 4);
    EXPECT_EQ(word, "before");
    EXPECT_EQ(delims, ". ");
    EXPECT_FALSE(eos);
    EXPECT_FALSE(eop);
}

// The parse loop must not allocate per word: once the caller's strings have grown, every
// call writes into the same buffers.
TEST(GetNextWord, ReusesTheCallersBuffers) {
    // Words and runs longer than the short-string buffer, so a temporary would have to allocate.
    const std::string text =
        "Mr. Smith went home.\r\n\r\nThe supercalifragilistic end, - - - - - - - - -\r\n  "
        "really!  ";
    std::string word;
    std::string delims;
    // 64 bytes exceed the longest word (20) and the longest run here, so no call has a reason to
    // grow either string and a changed data pointer means the buffer was replaced.
    word.reserve(64);
    delims.reserve(64);
    const char* const wordBuffer = word.data();
    const char* const delimsBuffer = delims.data();
    std::int32_t p = 1;
    bool eos = false;
    bool eop = false;
    int words = 0;
    while (GetNextWord(text, p, word, delims, eos, eop)) {
        ++words;
        EXPECT_EQ(word.data(), wordBuffer) << "word " << words;
        EXPECT_EQ(delims.data(), delimsBuffer) << "word " << words;
    }
    EXPECT_EQ(words, 8);
}

// Calls the delimiter step on its own, with eos set by the caller. No ender stands in this run, so
// the blank line at 2 to 5 sets eop only because the incoming eos counts. The old delims are
// replaced, not appended to.
TEST(ScanDelimiters, KeepsFlagsAlreadySetAndFindsABlankLineAtTheRunStart) {
    const std::string_view text = "x\r\n\r\nNext";
    std::int32_t p = 2;
    std::string delims = "old";
    bool eos = true;
    bool eop = false;
    ScanDelimiters(text, p, delims, eos, eop);
    EXPECT_EQ(p, 6);
    EXPECT_EQ(delims, "");
    EXPECT_TRUE(eos);
    EXPECT_TRUE(eop);
}

// The scanner settles most words from a 16-byte window; this is the same scan written one
// byte at a time, straight from its steps, to compare with on long texts.
bool referenceNextWord(std::string_view s, std::int32_t& p, std::string& word, std::string& delims,
                       bool& eos, bool& eop) {
    eos = false;
    eop = false;
    const auto length = static_cast<std::int32_t>(s.size());
    // Turns a 1-based position into an index; callers check i against length first.
    auto at = [&](std::int32_t i) { return s[static_cast<std::size_t>(i - 1)]; };
    while (p <= length && !isWordByte(at(p))) ++p;
    if (p > length) return false;
    const std::int32_t start = p;
    while (p <= length && isWordByte(at(p))) ++p;
    word.assign(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start)));
    delims.clear();
    while (p <= length && !isWordByte(at(p))) {
        if (isSentenceEnder(at(p))) eos = true;
        // Four bytes from p fit exactly when p <= length - 3. Because eos must already be set,
        // "\r\n\r\n. " gives no paragraph although its ender follows in the same run.
        if (eos && length - 3 >= p &&
            s.substr(static_cast<std::size_t>(p - 1), 4) == ParagraphBreak) {
            eop = true;
        }
        if (at(p) != '\r' && at(p) != '\n') delims += at(p);
        ++p;
    }
    return true;
}

// Holds a copy of a text that ends right before a page the process may not read, so a scan
// that reads a single byte past the text faults instead of passing unnoticed.
class TextBeforeGuardPage {
public:
    explicit TextBeforeGuardPage(std::string_view text) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // One page more than the text can fill, plus the guard page. With pages of 4096 bytes, a
        // text of 5000 takes three: the guard starts at 8192 and the text at 3192.
        size_ = (text.size() / page + 2) * page;
        void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<char*>(mapped);
        char* guard = base_ + size_ - page;
        ::mprotect(guard, page, PROT_NONE);
        char* start = guard - text.size();
        std::copy(text.begin(), text.end(), start);
        text_ = std::string_view(start, text.size());
    }
    ~TextBeforeGuardPage() { ::munmap(base_, size_); }
    // A copy would unmap the same pages a second time, and its view would point into the other
    // object's mapping.
    TextBeforeGuardPage(const TextBeforeGuardPage&) = delete;
    TextBeforeGuardPage& operator=(const TextBeforeGuardPage&) = delete;

    std::string_view text() const { return text_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    std::string_view text_;
};

TEST(GetNextWord, AgreesWithAPlainByteLoopOnLongRandomTexts) {
    // Pieces that put words, enders, line breaks and blank lines at every offset of a window,
    // and words and runs longer than one.
    const std::string_view pieces[] = {"a",  "Word", "x_9", "supercalifragilistic", " ",
                                       ".",  "!",    "?",   "\r\n",  "\r\n\r\n", "\n",
                                       "\r", ", ",   "\"",  "\xC3\xA9", "                 "};
    // The fixed seed gives the same texts on every run, so the round and call in a failure message
    // can be reproduced.
    std::mt19937 random(7u);
    for (int round = 0; round < 400; ++round) {
        std::string built;
        const auto count = 20u + static_cast<unsigned>(random() % 200u);
        for (unsigned i = 0; i < count; ++i) built += pieces[random() % std::size(pieces)];
        const TextBeforeGuardPage guarded(built);
        const std::string_view text = guarded.text();

        std::int32_t p = 1;
        std::int32_t expectedP = 1;
        std::string word, delims, expectedWord, expectedDelims;
        bool eos = false, eop = false, expectedEos = false, expectedEop = false;
        for (int call = 0;; ++call) {
            const bool found = GetNextWord(text, p, word, delims, eos, eop);
            const bool expectedFound = referenceNextWord(text, expectedP, expectedWord,
                                                         expectedDelims, expectedEos, expectedEop);
            // These stop the test at the first difference, as both scans carry their position
            // forward and later calls would only repeat the mismatch.
            ASSERT_EQ(found, expectedFound) << "round " << round << " call " << call;
            ASSERT_EQ(p, expectedP) << "round " << round << " call " << call;
            if (!found) break;
            ASSERT_EQ(word, expectedWord) << "round " << round << " call " << call;
            ASSERT_EQ(delims, expectedDelims) << "round " << round << " call " << call;
            ASSERT_EQ(eos, expectedEos) << "round " << round << " call " << call;
            ASSERT_EQ(eop, expectedEop) << "round " << round << " call " << call;
        }
    }
}

// Compares the tables and the functions with classes spelled out as ranges. Bytes from 128 up
// belong to neither class, which is why accented letters split words.
TEST(CharClasses, EveryByteHasItsClass) {
    int wordBytes = 0;
    for (int b = 0; b < 256; ++b) {
        const bool isWord = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                            (b >= 'a' && b <= 'z') || b == '_';
        const bool isEnder = b == '.' || b == '!' || b == '?';
        EXPECT_EQ(WordChars[b], isWord) << "byte " << b;
        EXPECT_EQ(SentenceEnders[b], isEnder) << "byte " << b;
        // Where char is signed, the cast makes bytes from 128 up negative, so this also covers the
        // function's handling of negative values.
        EXPECT_EQ(isWordByte(static_cast<char>(b)), isWord) << "byte " << b;
        EXPECT_EQ(isSentenceEnder(static_cast<char>(b)), isEnder) << "byte " << b;
        wordBytes += isWord ? 1 : 0;
    }
    // 10 digits, 26 capitals, 26 small letters and the underscore.
    EXPECT_EQ(wordBytes, 63);
    EXPECT_EQ(ParagraphBreak, std::string_view("\r\n\r\n"));
}

}  // namespace
}  // namespace clausemill
