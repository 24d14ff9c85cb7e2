#include "parsing/abbreviation_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/text_file.h"

namespace clausemill {
namespace {

using namespace std::string_view_literals;

std::vector<std::string> entriesOf(const AbbreviationList& list) {
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < list.Count(); ++i) entries.push_back(list[i]);
    return entries;
}

AbbreviationList listOf(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    return list;
}

int signOf(int value) { return (value > 0) - (value < 0); }

TEST(CompareAbbreviations, OrdersByteGroupsFoldsCaseAndPutsPrefixesFirst) {
    struct Row {
        std::string_view name, a, b;
        int sign;
    };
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
        EXPECT_EQ(signOf(CompareAbbreviations(row.b, row.a)), -row.sign) << row.name;
    }
}

TEST(AbbreviationList, AppendKeepsEntriesAsGivenAndInOrder) {
    const AbbreviationList list = listOf({"Mr.", "", " x ", "Mr."});
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "", " x ", "Mr."}));
}

TEST(AbbreviationList, SortsTheDefaultsIntoTheirDocumentedOrder) {
    EXPECT_EQ(entriesOf(BuiltInAbbreviations()),
              (std::vector<std::string>{
                  "A.D.", "B.A.", "B.S.", "Dec.", "Dr.",  "e.g.", "eg.",   "etc.", "Feb.",
                  "fl.",  "gal.", "i.e.", "Jan.", "Jr.",  "lat.", "Ltd.",  "M.D.", "Mr.",
                  "Mrs.", "mt.",  "Nov.", "Oct.", "pop.", "Sept.", "Sr.",  "U.S.", "vs."}));
}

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

TEST(AbbreviationList, FindGivesTheEntryOrTheInsertionPoint) {
    const AbbreviationList list = BuiltInAbbreviations();
    struct Row {
        std::string_view name, key;
        bool found;
        std::int32_t index;
    };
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
        std::int32_t index = -1;
        EXPECT_EQ(list.Find(row.key, index), row.found) << row.name;
        EXPECT_EQ(index, row.index) << row.name;
    }
}

TEST(AbbreviationList, FindStopsAtTheFirstEqualEntryItProbes) {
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

void PrintTo(const LinesCase& row, std::ostream* out) { *out << row.name; }

class LinesTable : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesTable, AssignLinesReplacesEntriesWithTheLines) {
    AbbreviationList list = listOf({"old"});
    list.AssignLines(GetParam().text);
    EXPECT_EQ(entriesOf(list), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(AbbreviationList, LinesTable, ::testing::ValuesIn(kLinesCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Files are written into a fresh directory per test and removed afterwards.
class AbbreviationFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("clausemill_abbrev_") + info->name() + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path path = dir_ / name;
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
    list.LoadFromFile(write("bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9.\r\n"));
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"caf\xC3\xA9."}));
}

TEST_F(AbbreviationFile, UnreadableFileThrowsAndKeepsTheEntries) {
    AbbreviationList list = listOf({"Mr.", "Dr."});
    EXPECT_THROW(list.LoadFromFile(dir_ / "missing.txt"), FileOpenError);
    EXPECT_THROW(list.LoadFromFile(dir_), FileOpenError);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"Mr.", "Dr."}));
}

}  // namespace
}  // namespace clausemill
