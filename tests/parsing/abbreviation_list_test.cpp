/*
 * Checks an abbreviation list from the order of two entries up to loading a file. The comparison
 * is pinned first, then the sort built on it, which must leave equal entries exactly as the
 * reference quick sort here does. The lookups follow, and they run on lists already in that order.
 * Last come splitting a text into entries and reading it from a file, where a refused file must
 * leave the list as it was. Tests build their lists with listOf and read them back with entriesOf,
 * so a failure shows whole contents.
 */
#include "parsing/abbreviation_list.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsing/text_file.h"
#include "tests/parsing/crafted_lists.h"

namespace clausemill {
namespace {

using namespace std::string_view_literals;

// Copies the entries out by index, in list order, so that one EXPECT_EQ compares number, order and
// bytes at once.
std::vector<std::string> entriesOf(const AbbreviationList& list) {
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < list.Count(); ++i) entries.push_back(list[i]);
    return entries;
}

// Appends without sorting. A test whose lookup needs sorted entries must call Sort itself or give
// them in order.
AbbreviationList listOf(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    return list;
}

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size: 5
// gives 1 - 0 = 1, and -5 gives 0 - 1 = -1.
int signOf(int value) { return (value > 0) - (value < 0); }

TEST(CompareAbbreviations, OrdersByteGroupsFoldsCaseAndPutsPrefixesFirst) {
    struct Row {
        std::string_view name, a, b;
        int sign;
    };
    // The rows fix the groups from low to high: end of text, punctuation, digits, letters, high
    // bytes. Byte values count only inside a group. '~' (0x7E) is above '0' (0x30) by value and
    // still sorts first, because punctuation precedes digits.
    const Row rows[] = {
        {"case_is_ignored", "Etc.", "etc.", 0},
        {"equal_texts", "U.S.", "U.S.", 0},
        {"empty_before_anything", "", " ", -1},
        {"prefix_before_longer_text", "Mr", "Mr.", -1},
        {"single_letter_prefix", "e", "e.g.", -1},
        {"period_before_letters", "e.g.", "eg.", -1},
        {"period_before_letters_after_capital", "M.D.", "Mr.", -1},
        {"digits_before_letters", "3", "A.D.", -1},
        {"period_before_digits", ".", "0", -1},
        {"punctuation_by_byte_value", " ", ".", -1},
        {"punctuation_above_digits_by_value_still_before_digits", "~", "0", -1},
        {"underscore_before_digits", "_", "9", -1},
        {"letters_alphabetical_across_case", "a", "B", -1},
        {"capital_after_small_earlier_letter", "Z", "y", 1},
        {"high_bytes_after_letters", "\xC3\xA9", "z", 1},
        {"high_bytes_by_value", "\xC3", "\xE2", -1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(signOf(CompareAbbreviations(row.a, row.b)), row.sign) << row.name;
        // The swapped pair must give the opposite sign. A comparison that held in one direction
        // alone would leave a sort without a consistent order.
        EXPECT_EQ(signOf(CompareAbbreviations(row.b, row.a)), -row.sign) << row.name;
    }
}

// An empty entry, outer spaces and a duplicate all survive Append; nothing is trimmed, dropped or
// merged.
TEST(AbbreviationList, AppendKeepsEntriesAsGivenAndInOrder) {
    const AbbreviationList list = listOf({"Mr.", "", " x ", "Mr."});
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "", " x ", "Mr."}));
}

// The positions here are what the Find test below counts on: "e.g." is 5, "Feb." is 8, "Mr." is
// 17, and there are 27 entries. Changing a default means changing those numbers too.
TEST(AbbreviationList, SortsTheDefaultsIntoTheirDocumentedOrder) {
    EXPECT_EQ(entriesOf(BuiltInAbbreviations()),
              (std::vector<std::string>{
                  "A.D.", "B.A.", "B.S.", "Dec.", "Dr.",  "e.g.", "eg.",   "etc.", "Feb.",
                  "fl.",  "gal.", "i.e.", "Jan.", "Jr.",  "lat.", "Ltd.",  "M.D.", "Mr.",
                  "Mrs.", "mt.",  "Nov.", "Oct.", "pop.", "Sept.", "Sr.",  "U.S.", "vs."}));
}

// Sort is not stable, and the rows pin how it rearranges equal entries. With three equal ones the
// pivot is the middle; the outer two are exchanged, the middle one with itself, and both parts are
// then too short to go on. So MR., Mr., mr. becomes mr., Mr., MR.
TEST(AbbreviationList, SortLeavesEqualEntriesInItsOwnOrder) {
    struct Row {
        std::string_view name;
        std::vector<std::string> before, after;
    };
    const Row rows[] = {
        {"empty_list", {}, {}},
        {"single_entry", {"b"}, {"b"}},
        {"two_entries_differing_in_case_swap", {"Etc.", "etc."}, {"etc.", "Etc."}},
        {"three_equal_entries_end_reversed", {"MR.", "Mr.", "mr."}, {"mr.", "Mr.", "MR."}},
        {"empty_entry_sorts_first", {"Mr.", "", "Dr."}, {"", "Dr.", "Mr."}},
        {"already_sorted_stays", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        {"reverse_order", {"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},
    };
    for (const Row& row : rows) {
        AbbreviationList list = listOf(row.before);
        list.Sort();
        EXPECT_EQ(entriesOf(list), row.after) << row.name;
    }
}

// The quick sort as first written: recursion into the left part every time. Its exchanges,
// and so the order it leaves among equal entries, are the ones Sort must make.
void leftFirstQuickSort(std::vector<std::string>& e, std::int32_t left, std::int32_t right) {
    // The range must not be empty: with right at -1 the pivot would be -1 / 2 = 0 and e[0] would
    // be read from an empty vector.
    std::int32_t i = 0;
    do {
        i = left;
        std::int32_t j = right;
        // The pivot is an index and not a copy of the text, so it has to be kept up to date when
        // its entry moves.
        std::int32_t pivot = (left + right) / 2;
        do {
            while (CompareAbbreviations(e[i], e[pivot]) < 0) ++i;
            while (CompareAbbreviations(e[j], e[pivot]) > 0) --j;
            // Both scans stop at entries equal to the pivot, so equal entries are exchanged too.
            // That is why their final order depends on these exact steps.
            if (i <= j) {
                std::swap(e[i], e[j]);
                if (pivot == i) {
                    // Follows the pivot entry to its new place. Without this the scans would go on
                    // comparing with whatever text was swapped into the old place, and the
                    // partition would come out wrong.
                    pivot = j;
                } else if (pivot == j) {
                    pivot = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is finished by recursion, the right part by another round of the outer
        // loop with left moved up to i.
        if (left < j) leftFirstQuickSort(e, left, j);
        left = i;
    } while (i < right);
}

std::vector<std::string> sortedLeftFirst(std::vector<std::string> entries) {
    // Fewer than two entries are already sorted, and an empty vector must not reach the quick
    // sort. The parameter is a copy, so the caller's order stays available for comparison.
    if (entries.size() >= 2) {
        leftFirstQuickSort(entries, 0, static_cast<std::int32_t>(entries.size()) - 1);
    }
    return entries;
}

using crafted::killerOrder;
using crafted::organPipeOrder;

// Lists of the kinds the order among equal entries shows in: few distinct texts, each in
// several spellings of case, duplicates, empty entries, digits, punctuation and high bytes.
std::vector<std::string> randomEntries(std::mt19937& random, std::size_t count) {
    const std::string_view stems[] = {"etc.", "mr", "a.m.", "A", "", "e.g.", "x1", "u.s.",
                                      ".", "9", "caf\xC3\xA9", "pm", "ab"};
    std::vector<std::string> entries;
    for (std::size_t k = 0; k < count; ++k) {
        std::string entry(stems[random() % std::size(stems)]);
        for (char& c : entry) {
            // A random number is drawn just for small letters, so the letters of one entry shift
            // the numbers for what follows. Changing a stem therefore changes the later lists as
            // well. "pm" can come out as pm, Pm, pM or PM.
            if (c >= 'a' && c <= 'z' && random() % 2 == 0) c = static_cast<char>(c - 32);
        }
        entries.push_back(entry);
    }
    return entries;
}

TEST(AbbreviationList, SortMakesTheExchangesOfTheLeftFirstQuickSort) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
        {"killer_order", killerOrder(2000)},
        {"organ_pipe", organPipeOrder(2000)},
        {"identical", std::vector<std::string>(2000, "Mr.")},
        {"defaults", std::vector<std::string>(DefaultAbbreviations.begin(),
                                               DefaultAbbreviations.end())},
    };
    // A fixed seed gives the same lists on each run, so a failing name such as random_17 can be
    // reproduced.
    std::mt19937 random(20240611u);
    // The first 200 lists have 0 to 11 entries, which reaches the empty, single and very short
    // ranges; the rest have up to 399, with many equal entries.
    for (int k = 0; k < 400; ++k) {
        lists.emplace_back("random_" + std::to_string(k),
                           randomEntries(random, random() % (k < 200 ? 12 : 400)));
    }
    for (const auto& [name, entries] : lists) {
        AbbreviationList list = listOf(entries);
        list.Sort();
        ASSERT_EQ(entriesOf(list), sortedLeftFirst(entries)) << name;
    }
}

// The depth of the sort: a list that drove the left-first sort once per entry into the
// recursion (and a real list of 70,000 entries past the end of the stack) sorts on a stack of
// 128 KiB, where that recursion would need several times as much.
TEST(AbbreviationList, SortOfACraftedOrderFitsASmallStack) {
    // pthread_create passes one pointer to the thread, so the list travels in a struct.
    struct Job {
        AbbreviationList list;
        std::vector<std::string> expected;
    };
    for (auto make : {killerOrder, organPipeOrder}) {
        Job job{listOf(make(8000)), {}};
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_attr_init(&attributes), 0);
        // std::thread has no way to set the stack size, hence pthreads. At one level of recursion
        // per entry, 131,072 bytes over 8000 entries would leave about 16 bytes a level. Running
        // out of stack ends the program instead of failing an assertion.
        ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
        pthread_t thread;
        auto sort = [](void* argument) -> void* {
            static_cast<Job*>(argument)->list.Sort();
            return nullptr;
        };
        ASSERT_EQ(pthread_create(&thread, &attributes, sort, &job), 0);
        // The join must come before job.list is read and before job goes out of scope, since the
        // thread works on it directly.
        ASSERT_EQ(pthread_join(thread, nullptr), 0);
        pthread_attr_destroy(&attributes);
        // The expected order comes from std::sort, which is independent of the code under test.
        std::vector<std::string> expected = make(8000);
        std::sort(expected.begin(), expected.end());  // the names differ only in digits
        EXPECT_EQ(entriesOf(job.list), expected);
    }
}

TEST(AbbreviationList, FindGivesTheEntryOrTheInsertionPoint) {
    const AbbreviationList list = BuiltInAbbreviations();
    struct Row {
        std::string_view name, key;
        bool found;
        std::int32_t index;
    };
    // A miss gives the place where the key would be inserted. "Mr" is a prefix of "Mr." and sorts
    // just before it, so it gives 17; "zzz" gives 27, one past the last entry.
    const Row rows[] = {
        {"prefix_of_entry_points_at_it", "Mr", false, 17},
        {"single_letter_points_at_first_longer_entry", "e", false, 5},
        {"entry_itself", "Feb.", true, 8},
        {"case_is_ignored", "feb.", true, 8},
        {"undotted_word_is_not_the_dotted_entry", "Feb", false, 8},
        {"first_entry", "a.d.", true, 0},
        {"before_everything", "", false, 0},
        {"after_everything", "zzz", false, 27},
    };
    for (const Row& row : rows) {
        // Starts at a value no row expects, so a Find that leaves the index unset fails even where
        // 0 is right.
        std::int32_t index = -1;
        EXPECT_EQ(list.Find(row.key, index), row.found) << row.name;
        EXPECT_EQ(index, row.index) << row.name;
    }
}

TEST(AbbreviationList, FirstEntryBeginningTheTextIsTheEarliestExactPrefix) {
    AbbreviationList list = listOf({"e.g.", "E.G.", "e.", "eg.", "e.g", "a.m.", "A.D.", "e.g.",
                                    "zz", std::string("e\0x", 3)});
    list.Sort();  // e., e.g, E.G., e.g., e.g., eg., ...: the two "e.g." keep their own order
    // Compares bytes exactly, so it tells "E.G." from "e.g.", and gives the first of the two
    // "e.g." entries.
    auto indexOf = [&list](std::string_view entry) {
        for (std::int32_t i = 0; i < list.Count(); ++i) {
            if (list[i] == entry) return i;
        }
        return std::int32_t{-1};
    };
    struct Row {
        std::string_view name, text;
        std::size_t shorter;
        std::string_view entry;  // empty: none
    };
    // An entry counts when it is longer than shorter bytes and the text begins with it, case
    // included. For "e.g. so" the answer is "e." with shorter 1; with 2, "e." is no longer long
    // enough and "e.g" is next. The NUL rows give their lengths, as a plain literal would end at
    // the NUL.
    const Row rows[] = {
        {"shortest_prefix_first", "e.g. so", 1, "e."},
        {"entries_up_to_shorter_bytes_do_not_count", "e.g. so", 2, "e.g"},
        {"case_must_match", "E.G. so", 1, "E.G."},
        {"first_of_equal_entries", "e.g.", 3, "e.g."},
        {"entries_that_begin_alike_but_differ_later", "e,g. so", 1, ""},
        {"entry_longer_than_the_text", "e.g", 3, ""},
        {"small_letter_after_capital", "a.m. on", 1, "a.m."},
        {"nul_inside_the_text", std::string_view("e\0x!", 4), 1, std::string_view("e\0x", 3)},
        {"no_entry_with_the_letter", "q.", 1, ""},
        {"empty_text", "", 0, ""},
    };
    for (const Row& row : rows) {
        const std::int32_t expected = row.entry.empty() ? -1 : indexOf(row.entry);
        // A mistyped entry would make indexOf give -1, which looks like the expected "none"; this
        // stops the row first.
        if (!row.entry.empty()) {
            ASSERT_GE(expected, 0) << row.name;
        }
        EXPECT_EQ(list.FirstEntryBeginning(row.text, row.shorter), expected) << row.name;
    }
}

TEST(AbbreviationList, FindStopsAtTheFirstEqualEntryItProbes) {
    // Already in order, so no Sort. The equal entries are at 1, 2 and 3, and a caller must not
    // take the index for the start of such a run.
    const AbbreviationList list = listOf({"a", "B", "b", "b", "c"});
    std::int32_t index = -1;
    EXPECT_TRUE(list.Find("b", index));
    EXPECT_EQ(index, 2);  // the middle entry, not the first of the equal ones
}

TEST(AbbreviationList, FindOnEmptyListGivesIndexZero) {
    const AbbreviationList list;
    std::int32_t index = -1;
    EXPECT_FALSE(list.Find("Mr.", index));
    EXPECT_EQ(index, 0);
}

struct LinesCase {
    std::string_view name;
    std::string_view text;
    std::vector<std::string> entries;
};

// A line end closes a line and does not open another, so "Mr.\r\n" is one entry and "\r\n" alone
// is one empty entry. CR LF counts as one end, LF CR as two. The NUL row needs its sv suffix, or
// the view would stop at the NUL and "Jr." would never be passed in.
const LinesCase kLinesCases[] = {
    {"empty_text_gives_empty_list", "", {}},
    {"crlf_lines_with_empty_line", "Mr.\r\n\r\nDr.\r\n", {"Mr.", "", "Dr."}},
    {"last_line_without_line_end_counts", "Mr.\r\nDr.", {"Mr.", "Dr."}},
    {"lf_only_splits_like_crlf", "Mr.\n\nDr.\n", {"Mr.", "", "Dr."}},
    {"cr_only_splits_like_crlf", "Mr.\r\rDr.\r", {"Mr.", "", "Dr."}},
    {"lf_cr_is_two_line_ends", "Mr.\n\rDr.", {"Mr.", "", "Dr."}},
    {"only_a_line_end_is_one_empty_line", "\r\n", {""}},
    {"nul_ends_the_text", "Mr.\r\nDr.\0Jr.\r\n"sv, {"Mr.", "Dr."}},
    {"lines_kept_unchanged", " e.g. \r\nET AL.\t", {" e.g. ", "ET AL.\t"}},
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const LinesCase& row, std::ostream* out) { *out << row.name; }

class LinesTable : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesTable, AssignLinesReplacesEntriesWithTheLines) {
    AbbreviationList list = listOf({"old"});
    list.AssignLines(GetParam().text);
    EXPECT_EQ(entriesOf(list), GetParam().entries);
}

// Row names become parts of test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AbbreviationList, LinesTable, ::testing::ValuesIn(kLinesCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Files are written into a fresh directory per test and removed afterwards.
class AbbreviationFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the object's address keep tests running side by side apart. An address
        // can recur in a later run, so leftovers are removed before the directory is made.
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("clausemill_abbrev_") + info->name() + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path path = dir_ / name;
        // Binary mode keeps CR and LF as given on every platform. The temporary stream closes at
        // the end of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(AbbreviationFile, LoadFromFileReplacesEntriesWithTheFilesLines) {
    AbbreviationList list = listOf({"old"});
    list.LoadFromFile(write("Abbrev1.txt", "Mr.\r\n\r\nDr.\nJr."));
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "", "Dr.", "Jr."}));
}

TEST_F(AbbreviationFile, EmptyFileGivesEmptyList) {
    AbbreviationList list = listOf({"old"});
    list.LoadFromFile(write("empty.txt", ""));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AbbreviationFile, FileIsDecodedLikeEveryTextFile) {
    AbbreviationList list;
    // The literal is split because "caf" would otherwise be read as more hex digits of \xBF. The
    // byte order mark must not end up in the first entry.
    list.LoadFromFile(write("bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9.\r\n"));
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"caf\xC3\xA9."}));
}

// Reading stops at the text's end: a file of 64 GiB whose text ends after a few lines (sparse,
// so it costs no disk) loads those lines at once.
TEST_F(AbbreviationFile, HugeFileWhoseTextEndsEarlyLoadsItsFirstLines) {
    struct Row {
        const char* name;
        std::string_view head;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {"zeros_after_lines", "Mr.\nDr.\n", {"Mr.", "Dr."}},
        {"utf16_zero_units_after_lines", std::string_view("\xFF\xFEM\0r\0.\0\n\0J\0r\0.\0", 16),
         {"Mr.", "Jr."}},
        {"zeros_only", "", {}},
    };
    for (const Row& row : rows) {
        const std::filesystem::path path = write(row.name, row.head);
        std::error_code error;
        // Growing a file fills it with zero bytes, which read as the NUL that ends the text. The
        // shift needs the 64-bit type, as 64 << 30 does not fit a 32-bit int.
        std::filesystem::resize_file(path, std::uintmax_t{64} << 30, error);
        if (error) GTEST_SKIP() << "no sparse files in " << dir_;
        AbbreviationList list = listOf({"old"});
        list.LoadFromFile(path);
        EXPECT_EQ(entriesOf(list), row.entries) << row.name;
    }
}

// A text up to the limit loads; one byte more is refused, with the reason, and changes nothing.
TEST_F(AbbreviationFile, TextOverTheSizeLimitIsRefusedWithItsReason) {
    // Lines of 64 bytes, so the limit is a whole number of them.
    const std::string line = std::string(62, 'A') + ".\n";
    std::string text;
    while (text.size() < AbbreviationFileLimit) text += line;
    // Holds only if the limit is a multiple of 64; otherwise the loop would overshoot and atLimit
    // would not be at the limit.
    ASSERT_EQ(text.size(), AbbreviationFileLimit);
    const std::filesystem::path atLimit = write("at-limit.txt", text);
    const std::filesystem::path overLimit = write("over-limit.txt", text + "x");

    AbbreviationList list = listOf({"Mr.", "Dr."});
    try {
        // The refused file goes first, while the list still holds its two entries, so a partial
        // load or an early clear would show.
        list.LoadFromFile(overLimit);
        ADD_FAILURE() << "a list over the limit was loaded";
    } catch (const FileOpenError& error) {
        EXPECT_EQ(error.what(), "Cannot open file " + overLimit.string());
        EXPECT_EQ(error.reason(), "larger than the 16 MiB an abbreviation file may hold");
    }
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "Dr."}));

    list.LoadFromFile(atLimit);
    EXPECT_EQ(list.Count(), static_cast<std::int32_t>(AbbreviationFileLimit / line.size()));
    // The entry is the line without its LF: 62 letters and the period, 63 bytes.
    EXPECT_EQ(list[0], line.substr(0, 63));
}

TEST_F(AbbreviationFile, UnreadableFileThrowsAndKeepsTheEntries) {
    AbbreviationList list = listOf({"Mr.", "Dr."});
    EXPECT_THROW(list.LoadFromFile(dir_ / "missing.txt"), FileOpenError);
    // A directory is a path that exists but cannot be read as a text file; it must fail in the
    // same way as a missing one.
    EXPECT_THROW(list.LoadFromFile(dir_), FileOpenError);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "Dr."}));
}

}  // namespace
}  // namespace clausemill
