// The hostile abbreviation lists of the window's tests for clausemill-report: orders that
// drove the sort as deep as the list, a list that made the resolver visit every entry for
// every word, entries that differ only in case, a file of 64 GiB, a list over the size limit
// and one too big for the memory allowed. Each report must be the one a plain list with the
// entries that matter gives, so nothing is lost; a refusal exits 1 with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli_fixture.h"
#include "tests/parsing/crafted_lists.h"

namespace clausemill {
namespace {

using namespace hostile;

// Guards that turn a crash into an exit by signal and a hang into SIGXCPU, both failures. The
// stack is a small part of what a recursion as deep as these lists takes.
constexpr Limits kGuards{.stackKiB = 32, .addressSpaceKiB = 0, .cpuSeconds = 20};

class HostileListCliTest : public HostileCliTest {
protected:
    // The report of text with the list of the file, against the one with the reference lines.
    void expectReportLike(const fs::path& list, std::string_view text,
                          const std::vector<std::string>& reference, const char* name) const {
        const fs::path textFile = write("text.txt", text);
        const Result result = run({"--abbreviations", list.string(), textFile.string()}, kGuards);
        EXPECT_EQ(result.signal, 0) << name;
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_EQ(result.err, "") << name;
        const Result expected =
            run({"--abbreviations", write("reference.txt", crafted::linesOf(reference)).string(),
                 textFile.string()});
        ASSERT_EQ(expected.exitCode, 0) << name;
        EXPECT_TRUE(result.out == expected.out) << name;
    }
};

TEST_F(HostileListCliTest, CraftedOrdersSortWithinASmallStack) {
    struct Row {
        const char* name;
        std::vector<std::string> entries;
        std::string text;
        std::vector<std::string> matters;
    };
    const Row rows[] = {
        {"killer_order", crafted::killerOrder(2000), "See k0000005. and k0001999. here k1.",
         {"k0000005.", "k0001999."}},
        {"organ_pipe", crafted::organPipeOrder(3000), "See k0000005. and k0001499. here k1.",
         {"k0000005.", "k0001499."}},
        {"identical_lines", std::vector<std::string>(100'000, "Mr."), "See Mr. Plum. Mr. X.",
         {"Mr."}},
    };
    for (const Row& row : rows) {
        const fs::path list = write(std::string(row.name) + ".txt", crafted::linesOf(row.entries));
        expectReportLike(list, row.text, row.matters, row.name);
    }
}

// 100,000 entries beginning with 'e' and 100,000 words 'e' with a period: a minute of work
// when each word visited every entry.
TEST_F(HostileListCliTest, ListOfEntriesSharingTheFirstLetterResolvesEveryWord) {
    std::vector<std::string> entries;
    for (int k = 0; k < 100'000; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d.", k);
        entries.emplace_back(name);
    }
    std::string text;
    for (int k = 0; k < 100'000; ++k) text += "e. ";
    text += "e000007. E000007. e099999. end";
    expectReportLike(write("e-list.txt", crafted::linesOf(entries)), text,
                     {"e000007.", "e099999."}, "e_list");
}

// Entries equal but for case all match, whatever their order in the file.
TEST_F(HostileListCliTest, EntriesEqualButForCaseAllMatch) {
    const fs::path text = write("text.txt", "At 5 a.m. on A.D. 5. Etc. and etc. P.S. end.");
    const std::string expected =
        "Paragraph number 1\n     Sentence number 1\n"
        "               At  \n               5  \n               a.m.  \n"
        "               on  \n               A.D.  \n               5  . \n"
        "     Sentence number 2\n"
        "               Etc.  \n               and  \n               etc.  \n"
        "               P.S.  \n               end  .\n     Sentence number 3\n";
    const std::vector<std::string> orders[] = {
        {"A.D.", "a.m.", "Etc.", "etc.", "p.m.", "P.S."},
        {"a.m.", "A.D.", "etc.", "Etc.", "P.S.", "p.m."},
    };
    for (const std::vector<std::string>& order : orders) {
        const fs::path list = write("case.txt", crafted::linesOf(order));
        const Result result = run({"--abbreviations", list.string(), text.string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, expected) << "list beginning " << order.front();
    }
}

// A 64 GiB file whose text ends after two lines loads those lines at once; a list over the
// size limit is refused with the reason.
TEST_F(HostileListCliTest, HugeFilesLoadTheirTextOrAreRefusedWithTheReason) {
    const fs::path sparse = write("sparse.txt", "Cd.\nEf.\n");
    std::error_code error;
    fs::resize_file(sparse, std::uintmax_t{64} << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here";
    expectReportLike(sparse, "See Cd. and Ef. here.", {"Cd.", "Ef."}, "sparse");

    std::string lines;
    while (lines.size() <= (std::size_t{16} << 20)) lines += "many words in a line.\n";
    const fs::path over = write("over.txt", lines);
    const Result result = run({"--abbreviations", over.string(), write("t.txt", "Hi.").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "clausemill-report: Cannot open file " + over.string() +
                              ": larger than the 16 MiB an abbreviation file may hold\n");
    EXPECT_EQ(result.outSize, 0u);
}

// With too little memory for a list of eight million one-letter lines, the program says so
// in words. The address sanitizer needs far more address space than the limit leaves.
TEST_F(HostileListCliTest, RunningOutOfMemoryIsToldInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves the address sanitizer no room";
#endif
    std::string lines;
    while (lines.size() < (std::size_t{16} << 20) - 2) lines += "a\n";
    const fs::path list = write("ones.txt", lines);
    const fs::path text = write("t.txt", "Hi.");
    const Limits little{.stackKiB = 0, .addressSpaceKiB = 200 * 1024, .cpuSeconds = 60};
    const Result result = run({"--abbreviations", list.string(), text.string()}, little);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "clausemill-report: Not enough memory to load the abbreviation list\n");
    EXPECT_EQ(result.outSize, 0u);
    // The same limit leaves room for a sound run.
    EXPECT_EQ(run({text.string()}, little).exitCode, 0);
}

}  // namespace
}  // namespace clausemill
