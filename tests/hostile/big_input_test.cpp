// Inputs no in-memory reading could take, for clausemill-report as a child process: endless
// and huge streams of NULs, a sparse file of 64 GiB, a text past the 32-bit positions of one
// parse, a 4 GiB stream in bounded memory, and the 100 MiB corpus streamed in every format
// against the whole text rendered at once. Labelled "big": they take seconds, not
// milliseconds, and are left out of the sanitizer run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/rendering.h"

extern char** environ;

namespace clausemill {
namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;             // the first kKept bytes of standard output
    std::uint64_t outSize = 0;   // all of it
    std::uint64_t outHash = 0;   // FNV-1a of all of it
    std::string err;
    double peakMib = 0;          // the child's largest resident set
};

constexpr std::size_t kKept = 1 << 20;

std::uint64_t fnv(std::uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash;
}
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;

/// Runs clausemill-report with arguments; standard input is stdinPath, or a pipe that feed
/// writes into from another thread (feed gets the write end and closes nothing). With
/// addressSpaceKiB, under that limit (set by the shell that then becomes the program).
Result run(std::vector<std::string> arguments, const std::string& stdinPath,
           const std::function<void(int)>& feed = {}, unsigned long addressSpaceKiB = 0) {
    arguments.insert(arguments.begin(), CLAUSEMILL_REPORT_EXE);
    if (addressSpaceKiB != 0) {
        arguments.insert(arguments.begin(),
                         {"/bin/sh", "-c",
                          "ulimit -v " + std::to_string(addressSpaceKiB) + "; exec \"$0\" \"$@\""});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2], err[2], in[2] = {-1, -1};
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed) {
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Result result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    std::thread feeder;
    if (feed) {
        ::close(in[0]);
        feeder = std::thread([&feed, fd = in[1]] {
            feed(fd);
            ::close(fd);
        });
    }
    std::thread errors([&result, fd = err[0]] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) result.err.append(buffer, static_cast<std::size_t>(n));
    });
    result.outHash = kFnvStart;
    std::vector<char> buffer(1 << 20);
    for (ssize_t n; (n = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
        const std::string_view got(buffer.data(), static_cast<std::size_t>(n));
        result.outHash = fnv(result.outHash, got);
        result.outSize += got.size();
        if (result.out.size() < kKept) result.out.append(got.substr(0, kKept - result.out.size()));
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (feeder.joinable()) feeder.join();
    errors.join();
    ::close(out[0]);
    ::close(err[0]);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

/// Writes bytes to fd times times, until the reader goes.
void writeRepeated(int fd, std::string_view bytes, std::uint64_t times) {
    for (std::uint64_t k = 0; k < times; ++k) {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            if (n <= 0) return;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }
}

std::map<std::string, std::string> statsOf(std::string_view out) {
    std::map<std::string, std::string> stats;
    while (!out.empty()) {
        const std::size_t end = std::min(out.find('\n'), out.size());
        const std::string_view line = out.substr(0, end);
        const std::size_t colon = line.find(": ");
        if (colon != std::string_view::npos) {
            stats[std::string(line.substr(0, colon))] = std::string(line.substr(colon + 2));
        }
        out.remove_prefix(std::min(end + 1, out.size()));
    }
    return stats;
}

std::int64_t number(const std::map<std::string, std::string>& stats, const std::string& key) {
    const auto it = stats.find(key);
    EXPECT_NE(it, stats.end()) << key;
    return it == stats.end() ? -1 : std::stoll(it->second);
}

class BigInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clausemill-big-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path file = dir_ / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return file;
    }
    fs::path dir_;
};

const std::string kEmptyReport = "Paragraph number 1\n     Sentence number 1\n";

// The text ends at its first NUL: an endless stream of them is the empty report at once, a
// sparse 64 GiB file the report of what precedes its zeros.
TEST_F(BigInputTest, NulsEndTheTextAtOnce) {
    const Result endless = run({"--color=never"}, "/dev/zero");
    EXPECT_EQ(endless.exitCode, 0) << endless.err;
    EXPECT_EQ(endless.out, kEmptyReport);

    const Result named = run({"--color=never", "/dev/zero"}, "/dev/null");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, kEmptyReport);

    const fs::path sparse = write("sparse.txt", "Hello.\r\n");
    std::error_code error;
    fs::resize_file(sparse, std::uintmax_t{64} << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    const Result huge = run({"--color=never", sparse.string()}, "/dev/null");
    EXPECT_EQ(huge.exitCode, 0) << huge.err;
    EXPECT_EQ(huge.out, "Paragraph number 1\n     Sentence number 1\n               Hello  .\n"
                        "     Sentence number 2\n");
    EXPECT_LT(huge.peakMib, 64);
}

// Past 2^31 bytes one parse's positions would overflow: the text is parsed exactly in pieces.
TEST_F(BigInputTest, TextPastTwoGibibytesIsParsedWhole) {
    constexpr std::uint64_t kWords = (std::uint64_t{1} << 31) / 3 + 100'000;  // "ab " each
    const Result result = run({"--format=stats", "-"}, "", [](int fd) {
        std::string block;
        for (int k = 0; k < (1 << 16); ++k) block += "ab ";
        writeRepeated(fd, block, kWords / (1 << 16));
        std::string rest;
        for (std::uint64_t k = 0; k < kWords % (1 << 16); ++k) rest += "ab ";
        writeRepeated(fd, rest, 1);
    });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto stats = statsOf(result.out);
    EXPECT_EQ(number(stats, "words"), static_cast<std::int64_t>(kWords));
    EXPECT_EQ(number(stats, "sentences"), 1);
    EXPECT_EQ(number(stats, "paragraphs"), 1);
    EXPECT_EQ(number(stats, "characters"), static_cast<std::int64_t>(3 * kWords));
}

// A stretch that cannot be cut (one word) and is longer than a parse can take: exit 1 with a
// message that says so, never a report cut short or empty with success.
TEST_F(BigInputTest, UncuttableStretchPastTwoGibibytesIsAnError) {
    const Result result = run({"--format=stats", "-"}, "", [](int fd) {
        const std::string block(1 << 20, 'a');
        writeRepeated(fd, block, 2049);
        writeRepeated(fd, ". Done.", 1);
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("clausemill-report: Cannot parse standard input: a stretch"),
              std::string::npos)
        << result.err;
}

// A stretch that cannot be cut, shorter than that, takes memory of about its own size, in the
// counts and in the report, from a file and from a pipe: its words are few, so their records
// are (once a piece of it took room for a word every six bytes, 32 bytes each: 7.7 GB for a
// GiB), and the counts keep no records at all.
TEST_F(BigInputTest, UncuttableStretchTakesMemoryOfItsSize) {
    constexpr std::size_t kStretch = std::size_t{128} << 20;
    const std::string block(1 << 20, 'a');
    const std::string tail = " Done. More words here.\n";
    const fs::path file = dir_ / "stretch.txt";
    {
        std::ofstream out(file, std::ios::binary);
        for (std::size_t k = 0; k < kStretch >> 20; ++k) out.write(block.data(), std::ssize(block));
        out << tail;
    }
    for (const std::string format : {"--format=stats", "--format=report"}) {
        const Result fromFile = run({"--color=never", format, file.string()}, "/dev/null");
        ASSERT_EQ(fromFile.exitCode, 0) << format << ": " << fromFile.err;
        const Result fromPipe = run({"--color=never", format, "-"}, "", [&](int fd) {
            writeRepeated(fd, block, kStretch >> 20);
            writeRepeated(fd, tail, 1);
        });
        ASSERT_EQ(fromPipe.exitCode, 0) << format << ": " << fromPipe.err;
        EXPECT_EQ(fromPipe.outHash, fromFile.outHash) << format;
        if (format == "--format=stats") {
            const auto stats = statsOf(fromFile.out);
            EXPECT_EQ(number(stats, "words"), 5);
            EXPECT_EQ(number(stats, "sentences"), 2);
            EXPECT_EQ(number(stats, "characters"),
                      static_cast<std::int64_t>(kStretch + tail.size()));
        }
        for (const double peak : {fromFile.peakMib, fromPipe.peakMib}) {
            EXPECT_LT(peak, 3.0 * (kStretch >> 20)) << format;
        }
    }
}

std::string corpusBytes() {
    std::ifstream in(CLAUSEMILL_CORPUS, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 4 GiB on a pipe, in bounded memory, with the counts of the whole: what one and two copies
// of the corpus give, carried on to 4,096 copies (the copies join in one paragraph, as the
// corpus ends in a single line break).
TEST_F(BigInputTest, FourGibibyteStreamInBoundedMemory) {
    const std::string corpus = corpusBytes();
    ASSERT_FALSE(corpus.empty());
    auto statsOfCopies = [&](std::uint64_t copies) {
        const Result result = run({"--format=stats", "-"}, "", [&](int fd) {
            writeRepeated(fd, corpus, copies);
        });
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return std::make_pair(statsOf(result.out), result.peakMib);
    };
    const auto one = statsOfCopies(1).first;
    const auto two = statsOfCopies(2).first;
    const auto [many, peak] = statsOfCopies(4096);
    for (const std::string key : {"paragraphs", "sentences", "words", "characters"}) {
        const std::int64_t step = number(two, key) - number(one, key);
        EXPECT_EQ(number(many, key), number(one, key) + 4095 * step) << key;
    }
    EXPECT_LE(peak, 256.0);
    RecordProperty("peak_mib", std::to_string(peak));
}

// The 100 MiB corpus read as a stream (from a pipe and from a file) gives in every format what
// the whole text rendered at once gives, byte for byte.
TEST_F(BigInputTest, StreamedIsTheWholeRenderingInEveryFormat) {
    const std::string corpus = corpusBytes();
    std::string bytes;
    for (int k = 0; k < 100; ++k) bytes += corpus;
    const fs::path file = write("corpus100.txt", bytes);
    const std::string decoded = DecodeTextBytes(bytes);
    const std::string text = NormalizeLineBreaks(decoded);
    const std::vector<std::int64_t> widened = WidenedLineBreaks(decoded);
    const AbbreviationList list = BuiltInAbbreviations();
    for (std::size_t k = 0; k < OutputFormatNames.size(); ++k) {
        const std::string format(OutputFormatNames[k]);
        RenderOptions options;
        options.title = file.string();
        options.abbreviationSource = "built-in";
        options.abbreviationCount = list.Count();
        const auto rendering = MakeRendering(static_cast<OutputFormat>(k), options);
        std::uint64_t hash = kFnvStart, size = 0;
        RenderText(text, list, *rendering, widened, [&](std::string_view piece) {
            hash = fnv(hash, piece);
            size += piece.size();
        });
        const Result fromFile =
            run({"--color=never", "--builtin-abbreviations", "--format=" + format, file.string()},
                "/dev/null");
        EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
        EXPECT_EQ(fromFile.outSize, size) << format << " from the file";
        EXPECT_EQ(fromFile.outHash, hash) << format << " from the file";
        if (format == "html" || format == "rtf") continue;  // their title names the input
        const Result fromPipe =
            run({"--color=never", "--builtin-abbreviations", "--format=" + format, "-"}, "",
                [&](int fd) { writeRepeated(fd, bytes, 1); });
        EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err;
        EXPECT_EQ(fromPipe.outSize, size) << format << " from a pipe";
        EXPECT_EQ(fromPipe.outHash, hash) << format << " from a pipe";
    }
}

// 100 MiB in 400 MB of address space, from a file and from a pipe, in the formats that hold
// the most in flight: the output of an unlimited run.
TEST_F(BigInputTest, HundredMebibytesInFourHundredMegabytesOfAddressSpace) {
    const std::string corpus = corpusBytes();
    std::string bytes;
    for (int k = 0; k < 100; ++k) bytes += corpus;
    const fs::path file = write("corpus100.txt", bytes);
    for (const std::string format : {"--format=report", "--format=jsonl"}) {
        const Result unlimited = run({"--color=never", format, file.string()}, "/dev/null");
        ASSERT_EQ(unlimited.exitCode, 0) << unlimited.err;
        const Result fromFile =
            run({"--color=never", format, file.string()}, "/dev/null", {}, 400'000);
        EXPECT_EQ(fromFile.exitCode, 0) << format << ": " << fromFile.err;
        EXPECT_EQ(fromFile.outHash, unlimited.outHash) << format << " from the file";
        const Result fromPipe = run({"--color=never", format, "-"}, "",
                                    [&](int fd) { writeRepeated(fd, bytes, 1); }, 400'000);
        EXPECT_EQ(fromPipe.exitCode, 0) << format << ": " << fromPipe.err;
        EXPECT_EQ(fromPipe.outHash, unlimited.outHash) << format << " from a pipe";
    }
}

/// The lines of "/proc/PID/status" that start with key, as a number (kB), or -1.
long statusKiB(pid_t pid, std::string_view key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// An endless pipe with a character that is not ASCII: the report comes as the text does, long
// before the input ends (it never does), memory stays bounded, and nothing is kept on disk.
TEST_F(BigInputTest, EndlessPipeStreamsInBoundedMemoryWithNothingOnDisk) {
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    std::vector<std::string> environment = {"TMPDIR=" + tmp.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = CLAUSEMILL_REPORT_EXE, color = "--color=never";
    char* argv[] = {program.data(), color.data(), nullptr};

    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);

    std::atomic<std::uint64_t> fed{0};
    std::thread feeder([&fed, fd = in[1]] {
        std::string block;
        while (block.size() < (1 << 16)) block += "The caf\xC3\xA9 is open. Fine.\n";
        for (std::string_view rest;;) {
            for (rest = block; !rest.empty();) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n <= 0) return;
                rest.remove_prefix(static_cast<std::size_t>(n));
                fed += static_cast<std::uint64_t>(n);
            }
        }
    });

    // The first lines, while what was fed is still far from what a whole read would need.
    std::string first;
    std::vector<char> buffer(1 << 16);
    std::uint64_t outBytes = 0;
    while (std::count(first.begin(), first.end(), '\n') < 3) {
        const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
        ASSERT_GT(n, 0);
        first.append(buffer.data(), static_cast<std::size_t>(n));
    }
    const std::uint64_t fedAtFirstOutput = fed;
    EXPECT_TRUE(first.starts_with("Paragraph number 1\n     Sentence number 1\n"
                                  "               The  \n"))
        << first.substr(0, 200);
    EXPECT_LT(fedAtFirstOutput, std::uint64_t{64} << 20);
    // Then half a gigabyte more, read and thrown away.
    while (fed < (std::uint64_t{512} << 20)) {
        const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
        ASSERT_GT(n, 0);
        outBytes += static_cast<std::uint64_t>(n);
    }
    const long peakKiB = statusKiB(pid, "VmHWM:");
    EXPECT_GT(peakKiB, 0);
    EXPECT_LE(peakKiB, 256 * 1024);
    EXPECT_TRUE(fs::is_empty(tmp));
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        EXPECT_EQ(target.string().find("(deleted)"), std::string::npos) << target;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    ::close(in[1]);
    feeder.join();
    RecordProperty("fed_at_first_output", std::to_string(fedAtFirstOutput));
    RecordProperty("peak_kib", std::to_string(peakKiB));
}

}  // namespace
}  // namespace clausemill
