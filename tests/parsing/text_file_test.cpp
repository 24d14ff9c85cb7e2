/*
 * Checks how the bytes of a text file become UTF-8 text, first on byte strings in memory and then
 * on real files. Decoding and line breaks are tables of named rows, each row run as its own test;
 * the line-break conversion is also held against a plain loop on random texts. The file tests
 * share a fixture that makes a temporary directory before each test and clears it afterwards, and
 * the rows for unreadable paths build them when the test runs, once that directory exists. Paths
 * that must be refused all end in one helper that checks the exception's type and message.
 */
#include "parsing/text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace clausemill {
namespace {

using namespace std::string_view_literals;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Decoding

struct DecodeCase {
    // Becomes the last part of the gtest name, so it has to be unique in its table and made of
    // letters, digits and underscores.
    std::string_view name;
    std::string_view bytes;
    std::string_view expected;  // UTF-8
};
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << row.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesToUtf8) {
    EXPECT_EQ(DecodeTextBytes(GetParam().bytes), GetParam().expected);
}

// A mark picks UTF-16; otherwise the bytes up to the first NUL are UTF-8 if all of them are valid,
// else the whole text is Windows-1252, which is why a late E9 turns the earlier C3 A9 into two
// characters. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Literals are
// split before a letter such as a, as \xFE would otherwise take it as a further hex digit.
constexpr DecodeCase kDecodeCases[] = {
    {"empty", ""sv, ""sv},
    {"ascii_kept", "Hello, world.\r\n"sv, "Hello, world.\r\n"sv},
    {"utf8_bom_dropped", "\xEF\xBB\xBFHi"sv, "Hi"sv},
    {"utf8_bom_alone", "\xEF\xBB\xBF"sv, ""sv},
    {"valid_utf8_kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv,
     "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv},
    {"utf8_highest_code_point_kept", "\xF4\x8F\xBF\xBF"sv, "\xF4\x8F\xBF\xBF"sv},
    {"utf8_sequence_across_eight_byte_block", "abcdefg\xC3\xA9xyz"sv, "abcdefg\xC3\xA9xyz"sv},
    {"utf8_bom_then_1252", "\xEF\xBB\xBF\xE9"sv, "\xC3\xA9"sv},

    {"utf16le_bom", "\xFF\xFEH\0i\0\xE9\0\xAC\x20"sv, "Hi\xC3\xA9\xE2\x82\xAC"sv},
    {"utf16be_bom", "\xFE\xFF\0H\0i\0\xE9\x20\xAC"sv, "Hi\xC3\xA9\xE2\x82\xAC"sv},
    {"utf16le_surrogate_pair", "\xFF\xFE\x3D\xD8\x00\xDE!\0"sv, "\xF0\x9F\x98\x80!"sv},
    {"utf16be_surrogate_pair", "\xFE\xFF\xD8\x3D\xDE\x00\0!"sv, "\xF0\x9F\x98\x80!"sv},
    {"utf16_lone_high_surrogate", "\xFF\xFE\x3D\xD8" "a\0"sv, "\xEF\xBF\xBD" "a"sv},
    {"utf16_lone_low_surrogate", "\xFF\xFE" "a\0\x00\xDE"sv, "a\xEF\xBF\xBD"sv},
    {"utf16_high_surrogate_at_end", "\xFF\xFE" "a\0\x3D\xD8"sv, "a\xEF\xBF\xBD"sv},
    {"utf16_odd_trailing_byte", "\xFF\xFE" "a\0b"sv, "a\xEF\xBF\xBD"sv},
    // The ends of the surrogate ranges, where a bound one off goes wrong.
    {"utf16_pair_of_lowest_surrogates", "\xFF\xFE\x00\xD8\x00\xDC"sv, "\xF0\x90\x80\x80"sv},
    {"utf16_pair_of_highest_surrogates", "\xFF\xFE\xFF\xDB\xFF\xDF"sv, "\xF4\x8F\xBF\xBF"sv},
    {"utf16be_pair_of_highest_surrogates", "\xFE\xFF\xDB\xFF\xDF\xFF"sv,
     "\xF4\x8F\xBF\xBF"sv},
    {"utf16_highest_low_surrogate_alone", "\xFF\xFE" "a\0\xFF\xDF"sv, "a\xEF\xBF\xBD"sv},
    {"utf16_lowest_high_surrogate_alone", "\xFF\xFE\x00\xD8" "a\0"sv, "\xEF\xBF\xBD" "a"sv},
    {"utf16_units_beside_the_surrogates", "\xFF\xFE\xFF\xD7\x00\xE0"sv,
     "\xED\x9F\xBF\xEE\x80\x80"sv},
    {"utf16_bom_alone", "\xFF\xFE"sv, ""sv},

    {"cp1252_euro", "\x80"sv, "\xE2\x82\xAC"sv},
    {"cp1252_five_unassigned_bytes", "\x81\x8D\x8F\x90\x9D"sv,
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"sv},
    {"cp1252_quotes_and_y_diaeresis", "\x93q\x94\x9F"sv, "\xE2\x80\x9Cq\xE2\x80\x9D\xC5\xB8"sv},
    {"cp1252_latin1_range", "caf\xE9\xA0\xFF"sv, "caf\xC3\xA9\xC2\xA0\xC3\xBF"sv},
    {"invalid_byte_late_decodes_whole_text", "\xC3\xA9 ok \xE9"sv,
     "\xC3\x83\xC2\xA9 ok \xC3\xA9"sv},
    {"invalid_byte_after_ascii_block", "0123456789abcdefghij\x80"sv,
     "0123456789abcdefghij\xE2\x82\xAC"sv},
    {"utf8_overlong_two_bytes", "\xC0\xAF"sv, "\xC3\x80\xC2\xAF"sv},
    {"utf8_overlong_three_bytes", "\xE0\x80\xAF"sv, "\xC3\xA0\xE2\x82\xAC\xC2\xAF"sv},
    {"utf8_encoded_surrogate", "\xED\xA0\x80"sv, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"sv},
    {"utf8_above_highest_code_point", "\xF4\x90\x80\x80"sv,
     "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"sv},
    {"utf8_truncated_at_end", "ab\xC3"sv, "ab\xC3\x83"sv},

    {"nul_cuts_ascii", "ab\0cd"sv, "ab"sv},
    {"nul_cuts_utf8", "\xC3\xA9\0x"sv, "\xC3\xA9"sv},
    {"nul_cuts_after_utf8_bom", "\xEF\xBB\xBF" "a\0b"sv, "a"sv},
    {"nul_cuts_cp1252", "\xE9\0x"sv, "\xC3\xA9"sv},
    {"bytes_after_nul_do_not_choose_encoding", "\xC3\xA9\0\xFF"sv, "\xC3\xA9"sv},
    {"nul_cuts_utf16le", "\xFF\xFE" "a\0\0\0b\0"sv, "a"sv},
    {"nul_cuts_utf16be", "\xFE\xFF\0a\0\0\0b"sv, "a"sv},
};

INSTANTIATE_TEST_SUITE_P(TextFile, DecodeTable, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// Line breaks

struct BreakCase {
    std::string_view name;
    std::string_view text;
    std::string_view expected;
};
void PrintTo(const BreakCase& row, std::ostream* out) { *out << row.name; }

class LineBreakTable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreakTable, WritesEveryBreakAsCrLf) {
    EXPECT_EQ(NormalizeLineBreaks(GetParam().text), GetParam().expected);
}

// CR LF in that order is one break, each other CR or LF its own: in a\r\r\nb the first CR stands
// alone and the second takes the LF, giving two.
constexpr BreakCase kBreakCases[] = {
    {"empty", "", ""},
    {"no_break_none_added", "abc", "abc"},
    {"crlf_kept", "a\r\nb\r\n\r\nc", "a\r\nb\r\n\r\nc"},
    {"lf_only", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
    {"cr_only", "a\rb\r\rc", "a\r\nb\r\n\r\nc"},
    {"mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
    {"lf_cr_is_two_breaks", "a\n\rb", "a\r\n\r\nb"},
    {"cr_before_crlf", "a\r\r\nb", "a\r\n\r\nb"},
    {"trailing_crlf_not_doubled", "a\r\n", "a\r\n"},
    {"trailing_lf", "a\n", "a\r\n"},
    {"trailing_cr", "a\r", "a\r\n"},
    {"leading_lf", "\na", "\r\na"},
};

INSTANTIATE_TEST_SUITE_P(TextFile, LineBreakTable, ::testing::ValuesIn(kBreakCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The conversion works on 16-byte blocks; texts dense in breaks, of every length up to a few
// blocks, put CR, LF and CR LF on every side of a block's edge.
TEST(TextFile, LineBreaksMatchByteByByteRuleAcrossBlocks) {
    auto byteByByte = [](std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                out += "\r\n";
                // Skips the LF of a CR LF so that the pair gives one break; the bound check covers
                // a CR as the last character.
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    // A fixed seed, so each run tries the same texts. Lengths run from 0 to 69, up to four 16-byte
    // blocks and 5 bytes over.
    std::mt19937 random(7);
    constexpr char kBytes[] = {'a', 'b', '\r', '\n'};
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 70, ' ');
        for (char& c : text) c = kBytes[random() % 4];
        ASSERT_EQ(NormalizeLineBreaks(text), byteByByte(text)) << "text of " << text.size();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading files

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clausemill-textfile-XXXXXX").string();
        // mkdtemp writes the chosen name over the XXXXXX in place, so it needs a writable buffer,
        // and dir_ can be set only after it.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may have taken all rights from a file, so the owner's are given back before
        // removal, the directory's first as listing it needs them. Errors, such as on a link with
        // no target, go to ignored so that cleanup goes on.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::directory_iterator(dir_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_, ignored);
    }

    fs::path writeFile(const std::string& name, std::string_view bytes) const {
        const fs::path path = dir_ / name;
        // Binary mode keeps the bytes as given, and the unnamed stream closes at the end of this
        // statement, so the file is closed before its path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

using ReadTextFileTest = TempDirTest;

TEST_F(ReadTextFileTest, ReadsWholeBigFileAndDecodesIt) {
    // Larger than any stream buffer; the Windows-1252 byte at the very end must be seen, or
    // the file would pass as UTF-8.
    std::string bytes(3 * 1024 * 1024 + 17, 'x');
    bytes.back() = '\xE9';
    const fs::path path = writeFile("big.txt", bytes);

    std::string expected(bytes.size() - 1, 'x');
    expected += "\xC3\xA9";
    EXPECT_EQ(ReadTextFile(path), expected);
}

TEST_F(ReadTextFileTest, DecodesUtf16File) {
    const fs::path path = writeFile("utf16.txt", "\xFF\xFEO\0k\0\r\0\n\0"sv);
    EXPECT_EQ(ReadTextFile(path), "Ok\r\n");
}

TEST_F(ReadTextFileTest, FollowsLinkToRegularFile) {
    const fs::path target = writeFile("target.txt", "linked");
    fs::create_symlink(target, dir_ / "link.txt");
    EXPECT_EQ(ReadTextFile(dir_ / "link.txt"), "linked");
}

TEST_F(ReadTextFileTest, InputTextFileIsCutAtNulAndGetsCrLfBreaks) {
    const fs::path path = writeFile("input.txt", "one\ntwo\rthree\r\n\0ignored\n"sv);
    EXPECT_EQ(ReadInputTextFile(path), "one\r\ntwo\r\nthree\r\n");
}

// A read that succeeds is a failure here, and an exception of another type passes the catch and
// fails the test in gtest. The message must be the fixed words and the path, with no quotes.
void expectOpenError(const fs::path& path) {
    try {
        const std::string text = ReadTextFile(path);
        ADD_FAILURE() << "read " << text.size() << " bytes from " << path;
    } catch (const FileOpenError& error) {
        // Binds only if FileOpenError derives from std::runtime_error, so callers that catch the
        // base get the same message.
        const std::runtime_error& asRuntimeError = error;
        EXPECT_STREQ(asRuntimeError.what(), ("Cannot open file " + path.string()).c_str());
    }
}

// Each row makes the unreadable path inside the test's directory, or returns an empty path
// when the case cannot be set up here.
struct OpenErrorCase {
    std::string_view name;
    std::function<fs::path(const fs::path& dir)> make;
};
void PrintTo(const OpenErrorCase& row, std::ostream* out) { *out << row.name; }

// TempDirTest already is a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class OpenErrorTable : public TempDirTest, public ::testing::WithParamInterface<OpenErrorCase> {};

TEST_P(OpenErrorTable, ThrowsFileOpenErrorWithPath) {
    const fs::path path = GetParam().make(dir_);
    if (path.empty()) GTEST_SKIP() << "cannot set up this case here";
    expectOpenError(path);
}

const OpenErrorCase kOpenErrorCases[] = {
    {"missing_file", [](const fs::path& dir) { return dir / "no such file.txt"; }},
    {"directory",
     [](const fs::path& dir) {
         // A directory can be opened for reading on POSIX systems, so the refusal cannot rest on a
         // failed open alone.
         fs::create_directory(dir / "sub");
         return dir / "sub";
     }},
    {"dangling_link",
     [](const fs::path& dir) {
         fs::create_symlink(dir / "gone.txt", dir / "link.txt");
         return dir / "link.txt";
     }},
    {"device",
     [](const fs::path&) {
         // Reading /dev/null would give an empty text and no error, so it is the file type that
         // must get it refused.
         return fs::is_character_file("/dev/null") ? fs::path("/dev/null") : fs::path();
     }},
    {"unreadable_file",
     [](const fs::path& dir) {
         if (::geteuid() == 0) return fs::path();  // root reads anything
         const fs::path path = dir / "secret.txt";
         std::ofstream(path) << "secret";
         // The type can still be looked up without any rights on the file, so here the error has
         // to come from opening it. The stream above is closed by then.
         fs::permissions(path, fs::perms::none);
         return path;
     }},
};

INSTANTIATE_TEST_SUITE_P(TextFile, OpenErrorTable, ::testing::ValuesIn(kOpenErrorCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Opening a FIFO for reading blocks until a writer comes. A watchdog plays that writer: if the
// reader ever opened the FIFO, the watchdog's non-blocking open succeeds, which both records
// the fault and lets the blocked reader go on, so the test fails instead of hanging.
TEST_F(ReadTextFileTest, FifoIsRefusedWithoutOpeningIt) {
    const fs::path fifo = dir_ / "fifo";
    // The owner may read and write, so a refusal cannot come from missing rights.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::atomic<bool> done{false};
    std::atomic<bool> readerSeen{false};
    std::thread watchdog([&] {
        while (!done) {
            // With O_NONBLOCK a write-only open fails at once while no reader has the FIFO open;
            // that failure is the expected result of each turn.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerSeen = true;
                ::close(fd);
            }
            // A blocked reader waits until some writer opens the FIFO, so a pause between tries
            // does not miss it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    expectOpenError(fifo);
    // Ends the loop; join must come before readerSeen is judged and before fifo, which the thread
    // uses by reference, goes away.
    done = true;
    watchdog.join();
    EXPECT_FALSE(readerSeen) << "the FIFO was opened";
}

}  // namespace
}  // namespace clausemill
