/*
 * Checks the records a RecordScanner yields in three ways: against rows written out by hand,
 * against a loop over GetNextResolvedWord, and, for its bulk path, against a second scanner that
 * RecordScannerControls sets to work word by word. Records hold byte offsets and not text, so the
 * same text must be passed to word() and run() to read them back. The random tests use fixed
 * seeds, so a failing round comes back on the next run, and print the text with most mismatches.
 */
#include "parsing/record_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "testing/record_scanner_controls.h"
#include "testing/scan_helpers.h"

namespace clausemill {
namespace {

// A record as the report shows it: "p.s word|delims|start-end" and the ends.
std::string describe(std::string_view text, const WordRecord& r) {
    std::string delims;
    // The run is every byte between this word and the next, but line breaks in it are not
    // appended: the run of "a" in "a\r\nb" shows as an empty string, though the record still ends
    // at 3.
    AppendDelims(delims, r.run(text));
    // end() is the end of the run, not of the word, and a record with both flags set shows only
    // EOP.
    return std::to_string(r.paragraph) + "." + std::to_string(r.sentence) + " " +
           std::string(r.word(text)) + "|" + delims + "|" + std::to_string(r.start) + "-" +
           std::to_string(r.end()) + (r.eop ? " EOP" : r.eos ? " EOS" : "");
}

TEST(RecordScanner, NumbersBoundsAndEndsOfEachWord) {
    struct Row {
        const char* name;
        std::string_view text;
        std::vector<std::string> records;
    };
    // Offsets are zero-based and half-open. In "One two.\r\n\r\nThree. Four" the word "two" takes
    // bytes 4 to 7, its period and four line-break bytes reach 12, and "Three" starts there as
    // 2.1.
    const Row rows[] = {
        {"empty", "", {}},
        {"only_delimiters", " \r\n.", {}},
        {"skipped_before_the_first_word", "  (Hi) there.",
         {"1.1 Hi|) |3-7", "1.1 there|.|7-13 EOS"}},
        {"abbreviation_spans_words", "See e.g. this",
         {"1.1 See| |0-4", "1.1 e.g.| |4-9", "1.1 this||9-13"}},
        {"paragraph_end_restarts_sentences", "One two.\r\n\r\nThree. Four",
         {"1.1 One| |0-4", "1.1 two|.|4-12 EOP", "2.1 Three|. |12-19 EOS", "2.2 Four||19-23"}},
        {"text_ends_in_an_abbreviation", "the U.S.",
         {"1.1 the| |0-4", "1.1 U.S.||4-8"}},
        {"line_breaks_are_in_the_run_not_in_delims", "a\r\nb. \r\n\r\nc",
         {"1.1 a||0-3", "1.1 b|. |3-10 EOP", "2.1 c||10-11"}},
    };
    const AbbreviationList list = BuiltInAbbreviations();
    for (const Row& row : rows) {
        std::vector<std::string> got;
        for (const WordRecord& r : RecordsOf(row.text, list)) got.push_back(describe(row.text, r));
        EXPECT_EQ(got, row.records) << row.name;
    }
}

// Random texts built from the pieces that matter: the records say what the word-by-word calls
// say, whatever the batch size.
TEST(RecordScanner, AgreesWithTheWordByWordCalls) {
    std::mt19937 random(11);
    const std::vector<std::string_view> pieces = {
        "Mr", "e", "g", "U", "S", "etc", "Feb", "x_1", "42", ".", ". ", "!", "?", " ",
        "\r\n", "\r\n\r\n", "\n", "\r", "\t", "\xc3\xa9", "\"", "..."};
    const AbbreviationList list = BuiltInAbbreviations();
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];

        std::vector<std::string> expected;
        // P counts from 1 while records count from 0, so P - 1 after a call is the end of the
        // record for that word.
        std::int32_t P = 1;
        std::string word, delims;
        bool eos = false, eop = false;
        ParseNumbers numbers;
        while (GetNextResolvedWord(list, text, P, word, delims, eos, eop)) {
            expected.push_back(std::to_string(numbers.paragraph) + "." +
                               std::to_string(numbers.sentence) + " " + word + "|" + delims +
                               "|" + std::to_string(P - 1) + (eop ? " EOP" : eos ? " EOS" : ""));
            // The calls give no numbers, so they are counted here, after the word is written down,
            // because an end belongs to the word before it. After 1.2 comes 2.1 on EOP and 1.3 on
            // EOS.
            numbers = eop ? ParseNumbers{numbers.paragraph + 1, 1}
                          : eos ? ParseNumbers{numbers.paragraph, numbers.sentence + 1} : numbers;
        }
        // A batch of 1 makes the scanner stop and resume after each record; 4096 is more than 59
        // short pieces can fill.
        for (const std::size_t batch : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            std::vector<std::string> got;
            std::int64_t previousEnd = -1;
            for (const WordRecord& r : RecordsOf(text, list, batch)) {
                std::string shown;
                AppendDelims(shown, r.run(text));
                got.push_back(std::to_string(r.paragraph) + "." + std::to_string(r.sentence) +
                              " " + std::string(r.word(text)) + "|" + shown + "|" +
                              std::to_string(r.end()) + (r.eop ? " EOP" : r.eos ? " EOS" : ""));
                // Records must join without a gap. The first is exempt, since delimiters before
                // the first word belong to no record.
                if (previousEnd >= 0) {
                    EXPECT_EQ(r.start, previousEnd) << text;
                }
                previousEnd = r.end();
            }
            EXPECT_EQ(got, expected) << "batch " << batch << " text '" << text << "'";
        }
    }
}

// The bulk path against the word-by-word calls, on random texts of the pieces that matter at
// block edges (long words and runs, blank lines, abbreviations that reach past a run), with
// blocks from 1 byte up and lists that hold odd entries.
TEST(RecordScanner, BulkPathAgreesWithWordByWordCalls) {
    std::mt19937 random(5);
    const std::vector<std::string> pieces = {
        "Mr", "e", "g", "U", "S", "A", "etc", "Etc", "x_1", "42", ".", ". ", "!", "?", " ",
        "\r\n", "\r\n\r\n", "\n", "\r", "\t", "\xc3\xa9", "\"", "...", ".\r\n\r\n",
        std::string(70, 'w'), std::string(70, ' '), ".\r\n" + std::string(9, ' ') + "\r\n\r\n",
        "Mr.xwv"};
    const std::vector<AbbreviationList> lists = {
        BuiltInAbbreviations(),
        ListOf({}),
        ListOf({"e.g.", "e.", "E.g.", "etc.", "Etc.", "a.m.", "A.D.", "U.S.", "U.S.A."}),
        // No non-word byte, line breaks inside, a space, a word byte after the period.
        // An entry that ends inside a word leaves the rest of it as the next word.
        ListOf({"Mr", "e.\r\ng.", "Mr\r\n.", "et al.", "x_1.4", std::string(70, 'w') + ".",
                "Mr.xw", "e.g"}),
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 80);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        const AbbreviationList& list = lists[random() % lists.size()];

        // The reference is read to its end once per text; its records and final numbers then serve
        // all the block sizes.
        RecordScanner reference = RecordScannerControls::WordByWord(text, list);
        const std::vector<WordRecord> expected = AllRecords(reference, 64);
        // Words and runs of 70 bytes cannot fit in blocks of up to 65, while 65536 exceeds the
        // longest text, 79 pieces of 70 bytes or 5530.
        for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{16},
                                        std::size_t{63}, std::size_t{64}, std::size_t{65},
                                        std::size_t{200}, std::size_t{1} << 16}) {
            RecordScanner bulk(text, list);
            RecordScannerControls::SetBlockBytes(bulk, block);
            // The batch size is drawn anew for each block size, so batch ends and block ends fall
            // in varying places against each other.
            EXPECT_EQ(AllRecords(bulk, 1 + random() % 50), expected)
                << "block " << block << " text '" << text << "'";
            // Both scanners are used up by now, so this compares the numbers they are left with
            // after the last record.
            EXPECT_EQ(bulk.Numbers(), reference.Numbers());
        }
    }
}

// Byte values and their neighbours: the bulk path's classes are the scanner's tables.
TEST(RecordScanner, BulkPathClassifiesEveryByteAsTheTables) {
    const AbbreviationList list = BuiltInAbbreviations();
    for (int b = 1; b < 256; ++b) {
        for (const std::string_view around : {"a", ".", " ", "\r\n\r\n"}) {
            std::string text;
            // Twenty repeats give texts of 80 to 140 bytes, with the tested byte at many offsets,
            // each time between the chosen neighbour and a word byte.
            for (int k = 0; k < 20; ++k) {
                text += around;
                text += static_cast<char>(b);
                text += "x.";
            }
            RecordScanner reference = RecordScannerControls::WordByWord(text, list);
            RecordScanner bulk(text, list);
            EXPECT_EQ(AllRecords(bulk, 100), AllRecords(reference, 100)) << "byte " << b;
        }
    }
}

}  // namespace
}  // namespace clausemill
