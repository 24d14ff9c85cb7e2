// Loading a text for a pane of limited capacity: the same text as ReadInputTextFile when it
// fits, nullopt when it does not, and a huge file refused after reading only its beginning.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "parsing/text_file.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

class InputTextCapacityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clausemill-capacity-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return path;
    }
    // A file of size bytes that begins with head and holds no data after it: reading it whole
    // would take far longer than any test.
    fs::path sparse(std::string_view name, std::string_view head, std::uintmax_t size) const {
        const fs::path path = write(name, head);
        std::error_code error;
        fs::resize_file(path, size, error);
        return error ? fs::path() : path;
    }

    fs::path dir_;
};

TEST_F(InputTextCapacityTest, FitsExactlyWhenTheTextFits) {
    struct Row {
        const char* name;
        std::string_view bytes;
        std::optional<std::string_view> text;  // nullopt: refused
    };
    // Capacity 10 bytes of text with CR LF line breaks.
    const Row rows[] = {
        {"exactly_full", "0123456789", "0123456789"},
        {"one_byte_over", "0123456789a", std::nullopt},
        {"lf_grows_to_crlf_and_over", "abcd\nefgh\n", std::nullopt},
        {"crlf_counts_two", "abcd\r\nefgh", "abcd\r\nefgh"},
        {"utf8_bom_not_counted", "\xEF\xBB\xBF" "0123456789", "0123456789"},
        {"windows_1252_grows_to_utf8", "\xE9\xE9\xE9\xE9\xE9\xE9", std::nullopt},
        {"nul_cuts_a_long_file", "short\0 and a good deal more after the NUL"sv, "short"},
        {"utf16_nul_unit_cuts_a_long_file",
         "\xFF\xFEH\0i\0\0\0 and a good deal more after the NUL unit"sv, "Hi"},
        {"utf16_long_without_nul", "\xFF\xFE" "a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0"sv,
         std::nullopt},
        {"utf16_units_decode_to_fewer_bytes_than_read", "\xFE\xFF\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j"sv,
         "abcdefghij"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        const fs::path path = write(row.name, row.bytes);
        const std::optional<std::string> text = ReadInputTextFile(path, 10);
        EXPECT_EQ(text.has_value(), row.text.has_value()) << row.name;
        if (text && row.text) {
            EXPECT_EQ(*text, *row.text) << row.name;
            EXPECT_EQ(*text, ReadInputTextFile(path)) << row.name;
        }
    }
}

// The most file bytes a text that fits can take: a byte-order mark and, in UTF-16, two bytes
// for each byte of text. Reading fewer refuses these.
TEST_F(InputTextCapacityTest, LongestFilesThatFitAreTaken) {
    struct Row {
        const char* name;
        std::size_t capacity;
        std::string bytes;
        std::string_view text;
    };
    std::string utf16("\xFF\xFE");
    for (char c : std::string_view("0123456789")) utf16 += {c, '\0'};
    const Row rows[] = {
        {"utf8_bom_alone_at_capacity_zero", 0, "\xEF\xBB\xBF", ""},
        {"utf16_bom_alone_at_capacity_zero", 0, "\xFF\xFE", ""},
        {"utf16_one_unit_at_capacity_one", 1, std::string("\xFE\xFF\0a", 4), "a"},
        {"utf16_ten_units_at_capacity_ten", 10, utf16, "0123456789"},
        {"utf8_bom_and_ten_bytes_at_capacity_ten", 10, "\xEF\xBB\xBF" "0123456789", "0123456789"},
    };
    for (const Row& row : rows) {
        const fs::path path = write(row.name, row.bytes);
        EXPECT_EQ(ReadInputTextFile(path, row.capacity), std::optional<std::string>(row.text))
            << row.name;
    }
}

TEST_F(InputTextCapacityTest, HugeFileIsDecidedFromItsBeginning) {
    constexpr std::uintmax_t kHuge = std::uintmax_t{64} << 30;  // 64 GiB
    const fs::path words = sparse("words", std::string(100, 'w'), kHuge);
    const fs::path early = sparse("early-nul", "Ends early.", kHuge);
    if (words.empty() || early.empty()) GTEST_SKIP() << "no sparse files in " << dir_;
    EXPECT_EQ(ReadInputTextFile(words, 32), std::nullopt);
    EXPECT_EQ(ReadInputTextFile(early, 32), "Ends early.");
}

// Where a NUL ended the text: its byte offset in the file and the file's size, the byte-order
// mark counted; nothing when the text runs to the file's end.
TEST_F(InputTextCapacityTest, TellsWhereANulEndedTheText) {
    struct Row {
        const char* name;
        std::string_view bytes;
        std::optional<NulCut> cut;
    };
    const Row rows[] = {
        {"no_nul", "Plain text.\n", std::nullopt},
        {"binary_after_seven_bytes", "\x7f" "ELF\x02\x01\x01\0\0\0rest"sv, NulCut{7, 14}},
        {"nul_first", "\0text"sv, NulCut{0, 5}},
        {"utf16_without_bom", "H\0i\0"sv, NulCut{1, 4}},
        {"utf16_nul_unit_after_bom", "\xff\xfeH\0\0\0x\0"sv, NulCut{4, 8}},
        {"utf8_bom_counted", "\xef\xbb\xbf" "ab\0c"sv, NulCut{5, 7}},
    };
    for (const Row& row : rows) {
        std::optional<NulCut> cut;
        ASSERT_TRUE(ReadInputTextFile(write(row.name, row.bytes), 100, cut)) << row.name;
        EXPECT_EQ(cut, row.cut) << row.name;
    }
    const fs::path early = sparse("early-nul", "Ends early.", std::uintmax_t{1} << 30);
    if (early.empty()) return;
    std::optional<NulCut> cut;
    EXPECT_EQ(ReadInputTextFile(early, 32, cut), "Ends early.");
    EXPECT_EQ(cut, (NulCut{11, std::uint64_t{1} << 30}));
}

TEST_F(InputTextCapacityTest, UnreadablePathsRaiseFileOpenError) {
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    for (const char* name : {"missing", "folder", "fifo"}) {
        try {
            (void)ReadInputTextFile(dir_ / name, 10);
            ADD_FAILURE() << name << " was read";
        } catch (const FileOpenError& error) {
            EXPECT_EQ(error.what(), "Cannot open file " + (dir_ / name).string()) << name;
        }
    }
}

}  // namespace
}  // namespace clausemill
