// The same hostile files for clausemill-report, run as a child process: exit 0 with a sound
// report, or exit 1 with "clausemill-report: MESSAGE" on standard error and nothing on standard
// output.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "parsing/text_decoder.h"
#include "parsing/text_stream.h"
#include "report/rendering.h"

namespace clausemill {
namespace {

using namespace hostile;

/// Writes bytes into a FIFO once a reader has opened it, giving up after ten seconds: a
/// program that does not read the FIFO then fails the test instead of hanging it.
void writeWhenRead(const std::filesystem::path& fifo, std::string_view bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Unreadable paths, as the text and as the abbreviation file, each message with its reason.
// The program never blocks on a FIFO without a writer as the abbreviation file (the test
// would hang there); the text is read from a FIFO as a filter reads it (see
// FifoAsTheTextIsReadAsAStream).
TEST_F(HostileCliTest, UnreadablePathsExitOneWithCannotOpen) {
    fs::create_directory(path("a directory"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const fs::path text = write("text.txt", "Fine text.");
    const struct {
        const char* name;
        const char* reason;
    } lists[] = {{"a directory", "Is a directory"},
                 {"pipe", "not a regular file"},
                 {"never there.txt", "No such file or directory"}};
    for (const auto& row : lists) {
        const std::string file = path(row.name).string();
        const Result result = run({"--abbreviations", file, text.string()});
        EXPECT_EQ(result.exitCode, 1) << row.name;
        EXPECT_EQ(result.err,
                  "clausemill-report: Cannot open file " + file + ": " + row.reason + "\n")
            << row.name;
        EXPECT_EQ(result.outSize, 0u) << row.name;
    }
    const struct {
        const char* name;
        const char* reason;
    } texts[] = {{"a directory", "Is a directory"}, {"never there.txt", "No such file or directory"}};
    for (const auto& row : texts) {
        const std::string file = path(row.name).string();
        const Result result = run({file});
        EXPECT_EQ(result.exitCode, 1) << row.name;
        EXPECT_EQ(result.err, "clausemill-report: Cannot open file " + file + ": " + row.reason + "\n")
            << row.name;
        EXPECT_EQ(result.outSize, 0u) << row.name;
    }
}

// A FIFO as the text waits for its writer and is read to its end, like a pipe.
TEST_F(HostileCliTest, FifoAsTheTextIsReadAsAStream) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    std::thread writer(writeWhenRead, path("pipe"), "Mr. Plum\nleft.");
    const Result result = run({path("pipe").string()});
    writer.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, reportOfText("Mr. Plum\r\nleft.").out);
}

// Files that are not plain UTF-8 text give the report of their decoded text; one whose text
// ends at a NUL says so on standard error.
TEST_F(HostileCliTest, OddFilesReportTheirDecodedText) {
    const std::string executable = readFile(CLAUSEMILL_REPORT_EXE);
    ASSERT_TRUE(executable.starts_with("\x7f" "ELF"));
    struct Row {
        const char* name;
        std::string bytes;
        std::string text;  // what the file decodes to
        bool endsAtNul = false;
    };
    const Row rows[] = {
        {"executable_copy", executable, executable.substr(0, executable.find('\0')), true},
        {"empty", "", ""},
        {"invalid_utf8_as_windows_1252", "caf\xe9 \x80 \x9d\xff.", "caf\xc3\xa9 \xe2\x82\xac \xc2\x9d\xc3\xbf."},
        {"utf16_le_with_bom", std::string("\xff\xfeH\0i\0.\0\n\0\xac\x20", 12), "Hi.\n\xe2\x82\xac"},
        {"utf16_be_with_bom", std::string("\xfe\xff\0H\0i\0.", 8), "Hi."},
        {"utf16_without_bom_ends_at_first_nul", std::string("H\0i\0", 4), "H", true},
        {"nul_in_the_middle", std::string("kept.\r\nkept\0gone\r\n", 18), "kept.\r\nkept", true},
    };
    for (const Row& row : rows) {
        const fs::path file = write(std::string(row.name) + ".txt", row.bytes);
        const Result result = run({file.string()});
        const Result expected = reportOfText(row.text);
        EXPECT_EQ(result.exitCode, 0) << row.name;
        std::string warning;
        if (row.endsAtNul) {
            const std::size_t nul = row.bytes.find('\0');
            warning = "clausemill-report: " + file.string() + ": the text ends at the NUL byte at offset " +
                      std::to_string(nul) + "; the rest (" + std::to_string(row.bytes.size() - nul) +
                      " bytes) is not parsed\n";
        }
        EXPECT_EQ(result.err, warning) << row.name;
        ASSERT_EQ(expected.exitCode, 0) << row.name;
        EXPECT_EQ(result.out, expected.out) << row.name;
        EXPECT_TRUE(result.out.starts_with("Paragraph number 1\n     Sentence number 1\n"))
            << row.name;
    }
}

// 200 MiB fit the program, which streams its report: 200 words of 1 MiB, each on its line.
TEST_F(HostileCliTest, TwoHundredMebibyteFileIsReportedWhole) {
    const std::string word(std::size_t{1} << 20, 'w');
    {
        std::ofstream out(path("huge.txt"), std::ios::binary);
        for (int line = 0; line < 200; ++line) out << word << ".\n";
    }
    const Result result = run({path("huge.txt").string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The headings, then per word its line with the period and the next sentence's heading.
    std::uintmax_t expected = std::string_view("Paragraph number 1\n     Sentence number 1\n").size();
    for (int sentence = 2; sentence <= 201; ++sentence) {
        expected += 15 + word.size() + 3 + 1;
        expected += std::string_view("     Sentence number ").size() +
                    std::to_string(sentence).size() + 1;
    }
    EXPECT_EQ(result.outSize, expected);
}

TEST_F(HostileCliTest, TenMegabyteWordIsOneWordLine) {
    const std::string word(10'000'000, 'w');
    const Result result = run({write("word.txt", word + ".").string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Paragraph number 1\n     Sentence number 1\n" + std::string(15, ' ') +
                              word + "  .\n     Sentence number 2\n");
}

TEST_F(HostileCliTest, HugeAbbreviationFilesLoadAndMatch) {
    std::string lines;
    for (int i = 999'999; i >= 0; --i) lines += "Ab" + std::to_string(i) + ".\n";
    const fs::path million = write("million.txt", lines);
    const fs::path text = write("text.txt", "See Ab123456. and Ab7. here.");
    Result result = run({"--abbreviations", million.string(), text.string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("\n               Ab123456.  \n               and"),
              std::string::npos);
    EXPECT_NE(result.out.find("\n               Ab7.  \n               here"), std::string::npos);

    std::string entry;
    while (entry.size() < 1'000'000) entry += "A.";
    const fs::path longEntry = write("long-entry.txt", "Mr.\n" + entry + "\n");
    result = run({"--abbreviations", longEntry.string(),
                  write("entry-text.txt", "Then " + entry + " ends").string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Paragraph number 1\n     Sentence number 1\n               Then  \n" +
                              std::string(15, ' ') + entry + "  \n               ends  \n");
}

// Threads the system will not start (a process limit, for an unprivileged user) or little
// address space: the same output as an unlimited run, never an abort.
TEST_F(HostileCliTest, ResourceLimitsGiveTheSameOutput) {
    std::string many;  // several pieces, so threads are wanted
    for (int line = 0; line < 120'000; ++line) {
        many += "Line " + std::to_string(line) + " of Mr. Smith's text, e.g. this one.\n";
    }
    const fs::path small = write("small.txt", "Mr. Smith went home.");
    const fs::path large = write("large.txt", many);
    struct Row {
        const char* name;
        fs::path file;
        Limits limits;
    };
    const Row rows[] = {
        {"small_on_one_process", small, {.processes = 1}},
        {"small_in_sixty_megabytes", small, {.addressSpaceKiB = 60'000}},
        {"large_on_one_process", large, {.processes = 1}},
        {"large_on_four_processes", large, {.processes = 4}},
    };
    const bool limitsProcesses = UnprivilegedUserMayRun(CLAUSEMILL_REPORT_EXE);
    for (const char* format : {"--format=report", "--format=jsonl", "--suggest-abbreviations"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " " + format);
            if (row.limits.processes != 0 && !limitsProcesses) continue;
#if defined(__SANITIZE_ADDRESS__)
            // The address sanitizer needs far more address space than the limit leaves.
            if (row.limits.addressSpaceKiB != 0) continue;
#endif
            const Result unlimited = run({format, row.file.string()});
            ASSERT_EQ(unlimited.exitCode, 0) << unlimited.err;
            const Result limited = run({format, row.file.string()}, row.limits);
            EXPECT_EQ(limited.signal, 0);
            EXPECT_EQ(limited.exitCode, 0) << limited.err;
            EXPECT_EQ(limited.err, "");
            EXPECT_EQ(limited.outSize, unlimited.outSize);
            EXPECT_TRUE(limited.out == unlimited.out);
        }
    }
    if (!limitsProcesses) {
        GTEST_SKIP() << "the rows with a process limit did not run: the user they run as (65534) "
                        "may not run " CLAUSEMILL_REPORT_EXE " (a build under a folder only root may enter)";
    }
}

// Standard output closed or open only for reading: exit 1 with the reason before the input
// is read, whatever is asked.
TEST_F(HostileCliTest, ClosedStandardOutputFailsFirst) {
    const fs::path text = write("text.txt", "Hello.");
    std::vector<std::vector<std::string>> calls;
    for (const std::string_view format : OutputFormatNames) {
        calls.push_back({"--format=" + std::string(format), text.string()});
    }
    calls.push_back({"--list-abbreviations"});
    for (const Streams::Output output : {Streams::Output::Closed, Streams::Output::ReadOnly}) {
        for (const std::vector<std::string>& call : calls) {
            SCOPED_TRACE(call.front());
            const Result result = run(call, {}, {.output = output});
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, "clausemill-report: Cannot write the report: Bad file descriptor\n");
        }
    }
}

// A pipe cannot be read twice: its encoding is chosen on a look-ahead. A byte that is not
// UTF-8 beyond it is read as U+FFFD with one warning, where the same file is Windows-1252
// throughout; --encoding reads the pipe as the file. A NUL ends the text, said on standard
// error.
TEST_F(HostileCliTest, PipeChoosesItsEncodingOnALookAhead) {
    std::string text = "The caf\xC3\xA9 is open.\n";
    while (text.size() < LookAheadBytes + 4096) text += "Plain words follow here.\n";
    const std::size_t late = text.size() + 5;
    text += "Then \xE9t\xE9.\n";

    const Result piped = run({"-"}, {}, {.input = text});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "clausemill-report: standard input: the byte at offset " +
                             std::to_string(late) +
                             " is not UTF-8, though UTF-8 was chosen on the 1 MiB after the first "
                             "byte that is not ASCII; it and every other such byte are read as "
                             "U+FFFD (--encoding=windows-1252 reads the text as Windows-1252)\n");
    std::string replaced = text;
    replaced.replace(late + 2, 1, "\xEF\xBF\xBD");
    replaced.replace(late, 1, "\xEF\xBF\xBD");
    EXPECT_TRUE(piped.out == reportOfText(replaced).out);

    const Result file = run({write("late.txt", text).string()});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.err, "");
    EXPECT_TRUE(file.out == reportOfText(DecodeTextBytes(text)).out);
    const Result chosen = run({"--encoding=windows-1252", "-"}, {}, {.input = text});
    EXPECT_EQ(chosen.err, "");
    EXPECT_TRUE(chosen.out == file.out);

    const Result nul = run({"-"}, {}, {.input = std::string("Hi.\0rest", 8)});
    EXPECT_EQ(nul.exitCode, 0);
    EXPECT_EQ(nul.err, "clausemill-report: standard input: the text ends at the NUL byte at "
                       "offset 3; the rest is not read\n");
    EXPECT_EQ(nul.out, reportOfText("Hi.").out);
}

}  // namespace
}  // namespace clausemill
