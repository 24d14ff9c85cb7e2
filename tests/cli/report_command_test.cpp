// clausemill-report as a user runs it: the real program in a child process, with its own
// working folder, environment and standard input, and on a pseudo-terminal where that matters.

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "shown_report.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadShownReport;
using testing_support::ShownFromPane;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct Invocation {
    std::vector<std::string> arguments = {};
    std::string input = {};  // standard input
    std::vector<std::string> environment = {"TERM=xterm"};
    fs::path folder = ".";                      // working directory
    bool onTerminal = false;                    // standard output a pseudo-terminal
    bool inputOnTerminal = false;               // standard input a pseudo-terminal
    std::string stdinPath = {};                 // instead of input
    std::string stdoutPath = {};                // instead of a file read back
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The running test's name, fit for a file name.
std::string testName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold slashes
    return name;
}

/// A fresh folder for one test, inside the test program's working folder. CTest runs the
/// cases of this program side by side in that one folder, so each gets its own.
fs::path freshFolder() {
    const fs::path folder = fs::absolute(testName());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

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

Result run(const Invocation& call) {
    const fs::path scratch = fs::absolute(testName() + ".io");
    fs::create_directories(scratch);
    const fs::path in = scratch / "stdin", out = scratch / "stdout", err = scratch / "stderr";
    writeFile(in, call.input);

    std::vector<std::string> argv = {CLAUSEMILL_REPORT_EXE};
    argv.insert(argv.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> args, env;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = call.environment;
    for (std::string& e : environment) env.push_back(e.data());
    env.push_back(nullptr);

    int master = -1, slave = -1;
    if (call.onTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return {};
    }
    int inputMaster = -1, inputSlave = -1;
    if (call.inputOnTerminal &&
        openpty(&inputMaster, &inputSlave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string stdinPath = call.stdinPath.empty() ? in.string() : call.stdinPath;
    if (call.inputOnTerminal) {
        posix_spawn_file_actions_adddup2(&actions, inputSlave, 0);
        posix_spawn_file_actions_addclose(&actions, inputMaster);
        posix_spawn_file_actions_addclose(&actions, inputSlave);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    }
    if (call.onTerminal) {
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_addclose(&actions, master);
        posix_spawn_file_actions_addclose(&actions, slave);
    } else {
        const std::string stdoutPath = call.stdoutPath.empty() ? out.string() : call.stdoutPath;
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, call.folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << args[0];
        return {};
    }
    Result result;
    if (call.onTerminal) {
        close(slave);
        char buffer[4096];
        while (true) {  // until the child closes the terminal: EIO on Linux
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
        close(master);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (call.inputOnTerminal) {
        close(inputSlave);
        close(inputMaster);
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!call.onTerminal && call.stdoutPath.empty()) result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

/// The report of text as the in-memory pane holds it, in the shape the command line shows.
std::vector<testing_support::ShownLine> memoryReport(std::string_view text,
                                                     const AbbreviationList& list, bool coloured) {
    MemoryReportPane pane;
    RunParse(text, list, pane);
    return ShownFromPane(pane, coloured);
}

// Window and command line cannot drift apart: the sample through the program is the
// in-memory pane's report, line for line and colour for colour. Without FILE the program
// reads the sample only when standard input is a terminal.
TEST(ReportCommand, SampleTextIsTheMemoryPanesReport) {
    const Result coloured = run({.arguments = {"--color=always"}, .inputOnTerminal = true});
    EXPECT_EQ(coloured.exitCode, 0);
    EXPECT_EQ(coloured.err, "");
    EXPECT_EQ(ReadShownReport(coloured.out, true),
              memoryReport(SampleText(), BuiltInAbbreviations(), true));

    const Result plain = run({.arguments = {"--color=never"}, .inputOnTerminal = true});
    EXPECT_EQ(ReadShownReport(plain.out, false),
              memoryReport(SampleText(), BuiltInAbbreviations(), false));
}

struct ColourCase {
    const char* name;
    std::vector<std::string> arguments = {};
    std::vector<std::string> environment;
    bool onTerminal;
    bool coloured;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

const ColourCase kColourCases[] = {
    {"auto_on_a_pipe", {}, {"TERM=xterm"}, false, false},
    {"always_on_a_pipe", {"--color=always"}, {"TERM=dumb", "NO_COLOR=1"}, false, true},
    {"auto_on_a_terminal", {}, {"TERM=xterm"}, true, true},
    {"auto_on_a_terminal_no_color", {}, {"TERM=xterm", "NO_COLOR=1"}, true, false},
    {"auto_on_a_terminal_empty_no_color", {}, {"TERM=xterm", "NO_COLOR="}, true, true},
    {"auto_on_a_dumb_terminal", {"--color=auto"}, {"TERM=dumb"}, true, false},
    {"never_on_a_terminal", {"--color=never"}, {"TERM=xterm"}, true, false},
};

class ColourModes : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourModes, ColourOnlyWhereWanted) {
    const ColourCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("-");
    const Result result = run({.arguments = arguments,
                               .input = "Dr. Who, I presume?",
                               .environment = c.environment,
                               .onTerminal = c.onTerminal});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("\x1b[") != std::string::npos, c.coloured) << result.out;
    EXPECT_NE(result.out.find("               Dr.  "), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(ReportCommand, ColourModes, ::testing::ValuesIn(kColourCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Standard input is read whole and decoded as a file is: here UTF-16 with a byte-order mark
// and lone LF line ends.
TEST(ReportCommand, StandardInputIsDecodedAsAFileIs) {
    const fs::path folder = freshFolder();
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : std::u16string_view(u"Ok.\n\n\u00e9t\u00e9!")) {
        utf16.push_back(static_cast<char>(unit & 0xFF));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
    writeFile(folder / "text.txt", utf16);
    const Result fromStdin = run({.arguments = {"--color=always", "-"}, .input = utf16});
    const Result fromFile = run({.arguments = {"--color=always", (folder / "text.txt").string()}});
    EXPECT_EQ(fromStdin.exitCode, 0);
    EXPECT_EQ(fromStdin.out, fromFile.out);
    EXPECT_EQ(ReadShownReport(fromStdin.out, true),
              memoryReport("Ok.\r\n\r\n\u00e9t\u00e9!", BuiltInAbbreviations(), true));
}

// "Prof." is no built-in abbreviation: it ends a sentence unless the list holds it.
TEST(ReportCommand, AbbreviationsComeFromTheFileGivenElseAbbrev1Elsewhere) {
    const fs::path folder = freshFolder();
    writeFile(folder / "prof.txt", "Prof.\n");
    const std::string input = "Ask Prof. Plum.";
    auto reportsProfAsOneWord = [&](const Invocation& call) {
        const Result result = run(call);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out.find("               Prof.  \n") != std::string::npos;
    };
    EXPECT_FALSE(reportsProfAsOneWord({.arguments = {"-"}, .input = input, .folder = folder}));
    EXPECT_TRUE(reportsProfAsOneWord(
        {.arguments = {"--abbreviations", "prof.txt", "-"}, .input = input, .folder = folder}));

    writeFile(folder / "Abbrev1.txt", "Prof.\r\n");
    EXPECT_TRUE(reportsProfAsOneWord({.arguments = {"-"}, .input = input, .folder = folder}));
    // The file given replaces Abbrev1.txt, which would have held "Prof.".
    writeFile(folder / "other.txt", "Ltd.\n");
    EXPECT_FALSE(reportsProfAsOneWord(
        {.arguments = {"--abbreviations=other.txt", "-"}, .input = input, .folder = folder}));
    // Without Abbrev1.txt the built-ins: "Dr." is one of them, and it is no list's only entry.
    fs::remove(folder / "Abbrev1.txt");
    fs::create_directory(folder / "Abbrev1.txt");  // not a regular file: the built-ins
    const Result builtIns = run({.arguments = {"-"}, .input = "Dr. Plum.", .folder = folder});
    EXPECT_NE(builtIns.out.find("               Dr.  \n"), std::string::npos) << builtIns.out;
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> arguments = {};
    int exitCode;
    std::string err;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

const std::string kTryHelp = "clausemill-report: try 'clausemill-report --help'\n";

const ErrorCase kErrorCases[] = {
    {"missing_file", {"missing.txt"}, 1,
     "clausemill-report: Cannot open file missing.txt: No such file or directory\n"},
    {"folder_as_file", {"."}, 1, "clausemill-report: Cannot open file .: Is a directory\n"},
    {"missing_abbreviation_file", {"--abbreviations", "none.txt"}, 1,
     "clausemill-report: Cannot open file none.txt: No such file or directory\n"},
    {"unknown_option", {"--verbose"}, 2,
     "clausemill-report: unknown option '--verbose'\n" + kTryHelp},
    {"two_files", {"a.txt", "b.txt"}, 2,
     "clausemill-report: only one input file may be given ('a.txt' and 'b.txt')\n" + kTryHelp},
    {"bad_colour", {"--color=yes"}, 2,
     "clausemill-report: invalid value 'yes' for --color: use auto, always or never\n" +
         kTryHelp},
    {"two_actions", {"--compare", "g.txt", "--list-abbreviations"}, 2,
     "clausemill-report: --compare and --list-abbreviations cannot be given together\n" +
         kTryHelp},
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, GoToStandardErrorWithTheirExitCode) {
    const ErrorCase& c = GetParam();
    const Result result = run({.arguments = c.arguments, .folder = freshFolder()});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(ReportCommand, Errors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReportCommand, StreamsThatFailAreFileErrors) {
    const Result unreadable = run({.arguments = {"-"}, .stdinPath = "/"});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.err, "clausemill-report: Cannot read standard input: Is a directory\n");
    const Result full = run({.stdoutPath = "/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "clausemill-report: Cannot write the report: No space left on device\n");
}

TEST(ReportCommand, HelpAndVersion) {
    const Result help = run({.arguments = {"--help"}});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: clausemill-report [--abbreviations FILE] "
                                     "[--color=WHEN] [FILE|-]\n"));
    EXPECT_NE(help.out.find("Exit status: 0 success, 1 a file could not be read"),
              std::string::npos);
    EXPECT_EQ(help.err, "");
    const Result version = run({.arguments = {"--version"}});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "clausemill-report 2.0\n");
}

// Where the text comes from: FILE, "-", /dev/stdin, a FIFO, or standard input when no FILE is
// given and standard input is no terminal (the harness gives it a regular file).
TEST(ReportCommand, InputComesFromFileStandardInputOrAStream) {
    const fs::path folder = freshFolder();
    writeFile(folder / "text.txt", "Dr. Who left.");
    const std::string expected = run({.arguments = {"text.txt"}, .folder = folder}).out;
    ASSERT_NE(expected.find("               Dr.  \n"), std::string::npos) << expected;
    struct Row {
        const char* name;
        Invocation call;
    };
    const Row rows[] = {
        {"no_file_reads_standard_input", {.input = "Dr. Who left.", .folder = folder}},
        {"dash", {.arguments = {"-"}, .input = "Dr. Who left.", .folder = folder}},
        {"dev_stdin", {.arguments = {"/dev/stdin"}, .input = "Dr. Who left.", .folder = folder}},
        {"dash_wins_over_a_terminal",
         {.arguments = {"-"}, .folder = folder, .stdinPath = (folder / "text.txt").string()}},
    };
    for (const Row& row : rows) {
        const Result result = run(row.call);
        EXPECT_EQ(result.exitCode, 0) << row.name << result.err;
        EXPECT_EQ(result.err, "") << row.name;
        EXPECT_EQ(result.out, expected) << row.name;
    }
    // A FIFO, as process substitution gives one, is waited for and read to its end.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::thread writer(writeWhenRead, folder / "fifo", "Dr. Who left.");
    const Result fromFifo = run({.arguments = {"fifo"}, .folder = folder});
    writer.join();
    EXPECT_EQ(fromFifo.exitCode, 0) << fromFifo.err;
    EXPECT_EQ(fromFifo.out, expected);
}

// A file name, an option or the two-files message can carry escape sequences and line breaks
// (clausemill-report * passes names someone else chose): standard error gets their symbols,
// one line per message.
TEST(ReportCommand, MessagesQuoteHostileInputBySymbols) {
    const fs::path folder = freshFolder();
    const std::string name = "x\x1b]0;PWNED\x07\x1b[2J\nclausemill-report: fake\u202e";
    const std::string shownName =
        "x\u241b]0;PWNED\u2407\u241b[2J\u240aclausemill-report: fake\ufffd";
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    const Row rows[] = {
        {"missing_file", {name}, 1,
         "clausemill-report: Cannot open file " + shownName + ": No such file or directory\n"},
        {"missing_abbreviation_file", {"--abbreviations", name}, 1,
         "clausemill-report: Cannot open file " + shownName + ": No such file or directory\n"},
        {"unknown_option", {"--" + name}, 2,
         "clausemill-report: unknown option '--" + shownName + "'\n" + kTryHelp},
        {"two_files", {"a", name}, 2,
         "clausemill-report: only one input file may be given ('a' and '" + shownName + "')\n" +
             kTryHelp},
    };
    for (const Row& row : rows) {
        const Result result = run({.arguments = row.arguments, .folder = folder});
        EXPECT_EQ(result.exitCode, row.exitCode) << row.name;
        EXPECT_EQ(result.err, row.err) << row.name;
        EXPECT_EQ(result.out, "") << row.name;
    }
}

// The list the parse uses, written sorted as the list sorts, one entry a line, by the
// display rule.
TEST(ReportCommand, ListsTheAbbreviationsInUse) {
    const fs::path folder = freshFolder();
    std::string builtIns;
    const AbbreviationList list = BuiltInAbbreviations();
    for (std::int32_t k = 0; k < list.Count(); ++k) builtIns += list[k] + "\n";
    const Result plain = run({.arguments = {"--list-abbreviations"}, .folder = folder});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, builtIns);

    writeFile(folder / "Abbrev1.txt", "Prof.\r\nb.\r\na.m.\r\nA.D.\r\n");
    EXPECT_EQ(run({.arguments = {"--list-abbreviations"}, .folder = folder}).out,
              "A.D.\na.m.\nb.\nProf.\n");
    EXPECT_EQ(run({.arguments = {"--list-abbreviations", "--builtin-abbreviations"},
                   .folder = folder})
                  .out,
              builtIns);
    writeFile(folder / "odd.txt", "z\x1b[2J.\n\u202eq.\n\tt.\n");
    EXPECT_EQ(run({.arguments = {"--abbreviations=odd.txt", "--list-abbreviations"},
                   .folder = folder})
                  .out,
              "\tt.\nz\u241b[2J.\n\ufffdq.\n");
}

// --builtin-abbreviations ignores Abbrev1.txt; the statistics name the list's source.
TEST(ReportCommand, BuiltInListAndItsSource) {
    const fs::path folder = freshFolder();
    writeFile(folder / "Abbrev1.txt", "Prof.\n");
    writeFile(folder / "mine.txt", "Prof.\nDr.\n");
    const std::string input = "Ask Prof. Plum.";
    auto sourceLines = [&](std::vector<std::string> arguments) {
        arguments.push_back("--format=stats");
        const std::string out = run({.arguments = arguments, .input = input, .folder = folder}).out;
        const std::size_t sentences = out.find("sentences: ");
        return out.substr(sentences, out.find('\n', sentences) - sentences) + "|" +
               out.substr(out.find("abbreviation_source"));
    };
    EXPECT_EQ(sourceLines({}),
              "sentences: 1|abbreviation_source: Abbrev1.txt\nabbreviation_entries: 1\n");
    EXPECT_EQ(sourceLines({"--builtin-abbreviations"}),
              "sentences: 2|abbreviation_source: built-in\nabbreviation_entries: 27\n");
    EXPECT_EQ(sourceLines({"--abbreviations", "mine.txt"}),
              "sentences: 1|abbreviation_source: mine.txt\nabbreviation_entries: 2\n");
}

// Colour is the report's: no other format carries an escape sequence, whatever --color says.
TEST(ReportCommand, ColourAppliesToTheReportOnly) {
    for (const char* format : {"jsonl", "tsv", "sentences", "html", "rtf", "stats"}) {
        for (const char* colour : {"--color", "--color=always"}) {
            const Result result =
                run({.arguments = {std::string("--format=") + format, colour, "-"},
                     .input = "Dr. Who, I presume?",
                     .onTerminal = true});
            EXPECT_EQ(result.exitCode, 0) << format;
            EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << format << colour;
        }
    }
    const Result report = run({.arguments = {"--color", "-"}, .input = "Dr. Who, I presume?"});
    EXPECT_NE(report.out.find("\x1b[32m"), std::string::npos) << report.out;
}

// A text must not be able to drive the terminal: what reaches standard output is the report's
// own SGR codes, line breaks, TAB and printable characters only.
TEST(ReportCommand, ControlCharactersNeverReachTheTerminalRaw) {
    const std::string hostile = "Title\x1b]0;owned\x07. Clear\x1b[2J\x1b[H. Bell\x07\x07! "
                                "Csi\xc2\x9b" "31m. Del\x7f. Tab\t. Nul\x01\x02.";
    for (const char* mode : {"--color=always", "--color=never"}) {
        const Result result = run({.arguments = {mode, "-"}, .input = hostile});
        EXPECT_EQ(result.exitCode, 0);
        const auto lines = ReadShownReport(result.out, std::string_view(mode) == "--color=always");
        for (const auto& line : lines) {
            for (unsigned char c : line.text) {
                EXPECT_TRUE(c >= 0x20 || c == '\t') << mode << ": byte " << int(c) << " in '"
                                                     << line.text << "'";
            }
            EXPECT_EQ(line.text.find("\xc2\x9b"), std::string::npos) << mode;
        }
        // The words around the escape sequence are still words; only its bytes changed.
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const auto& line) {
                                   return line.text == "               owned  \u2407. ";
                               }),
                  lines.end())
            << mode << result.out;
    }
}

}  // namespace
}  // namespace clausemill
