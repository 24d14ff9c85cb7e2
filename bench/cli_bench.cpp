// Speed and memory of clausemill-report on the 100 MiB corpus (the shipped 1 MiB corpus
// repeated into a temporary file), every format side by side, and `wc -w` on the same file:
//   report: clausemill-report --color=never FILE > /dev/null
//   FORMAT: clausemill-report --format=FORMAT FILE > /dev/null, for each other format
//   wc:     wc -w FILE > /dev/null, in the locale this program is started in
// They take turns, so a busy moment of the machine falls on all; the figures are medians, and
// each format's time is held against the report's.
// Peak memory is each child's own maximum resident set (wait4), held against the input size.
//
// A plain main with steady_clock rather than Google Benchmark: the figures are whole processes,
// and the point is one table of both programs with their ratio.
//
// Usage: cli_bench [--reps N] [--mib N]   the table (default 5 repetitions of 100 MiB)
//        cli_bench --targets [--reps N]   every speed and scale target in force, each with its
//                                         ratio and verdict: --one-processor, --reading, and the
//                                         peak memory of 4 GiB through a file and a pipe
//        cli_bench --reading [--reps N]   how the input is read: the report of the file on the
//                                         whole machine against wc -w and cat FILE > /dev/null,
//                                         the same through a pipe (cat FILE | clausemill-report),
//                                         files of 1 to 8 MiB with the threads and on one
//                                         processor, and an endless pipe: its first output,
//                                         memory and temporary files
//        cli_bench --one-processor [--reps N] [--program PATH]
//                                         every format on one processor against wc -w there,
//                                         each with its target and verdict (PATH: another
//                                         build of clausemill-report)
//        cli_bench --writers [--mib N] [--reps N]
//                                         each writer alone on this thread, on records scanned
//                                         beforehand (default 20 MiB), in ns a word
//        cli_bench --tuning [--reps N] [--program PATH]
//                                         --suggest-abbreviations and --compare (against the
//                                         corpus's own sentences, one a line) side by side with
//                                         --format=stats, each with its ratio and verdict; then
//                                         the suggestions and stats on 50 MiB of distinct words
//                                         each followed by ". ", their time and memory a MiB
//                                         against the suggestions' on the corpus; and both
//                                         actions on a text without a cut of 64 and 256 MiB
//        cli_bench --pieces [--mib N]     the report taken apart in this process: reading, one
//                                         parse run into a do-nothing pane and into the stream
//                                         pane, the pieces on all threads, and each format so

#include <fcntl.h>
#include <sched.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/corpus.h"
#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "parsing/text_file.h"
#include "report/parse_run.h"
#include "report/rendering.h"
#include "testing/report_helpers.h"
#include "testing/stream_report_pane.h"

extern char** environ;

namespace clausemill {
namespace {

using Clock = std::chrono::steady_clock;

struct ChildRun {
    double seconds = 0;
    double peakMib = 0;
};

/// Runs argv with standard output on /dev/null; the wall time and the child's peak memory.
/// With cpu >= 0 the child runs on that processor alone; with feed, its standard input is a
/// pipe that feed writes into (from another thread) and closes.
ChildRun runChild(const std::vector<std::string>& argv, int cpu = -1,
                  const std::function<void(int)>& feed = {}) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int in[2] = {-1, -1};
    if (feed && ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + argv[0]);
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (feed) ::dup2(in[0], STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    std::thread feeder;
    if (feed) {
        ::close(in[0]);
        feeder = std::thread([&feed, fd = in[1]] {
            feed(fd);
            ::close(fd);
        });
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = Clock::now();
    if (feeder.joinable()) feeder.join();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return {std::chrono::duration<double>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The corpus file's bytes repeated mib times into a file of its own.
std::filesystem::path writeRepeatedCorpus(const std::filesystem::path& dir, int mib) {
    std::ifstream in(CorpusPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw FileOpenError(CorpusPath());
    const std::filesystem::path path = dir / ("corpus_" + std::to_string(mib) + "MiB.txt");
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < mib; ++k) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    return path;
}

/// mib MiB of random six-letter words, each followed by ". " (the same words on every run):
/// nearly all of them distinct, each a candidate that occurs once.
std::filesystem::path writeDistinctWordsAPeriodFollows(const std::filesystem::path& dir, int mib) {
    const std::filesystem::path path = dir / ("distinct_words_" + std::to_string(mib) + "MiB.txt");
    std::mt19937_64 random(23);
    std::string text;
    text.reserve(static_cast<std::size_t>(mib) << 20);
    while (text.size() + 8 <= (static_cast<std::size_t>(mib) << 20)) {
        std::uint64_t bits = random();
        for (int k = 0; k < 6; ++k, bits /= 26) text.push_back(static_cast<char>('a' + bits % 26));
        text += ". ";
    }
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string localeOfThisProcess() {
    const char* name = std::setlocale(LC_ALL, "");
    std::string text = name ? name : "(unset: C)";
    text += ", codeset ";
    text += nl_langinfo(CODESET);
    std::setlocale(LC_ALL, "C");
    return text;
}

void printTable(const std::filesystem::path& file, int reps) {
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    struct Program {
        std::string name;
        std::vector<std::string> argv;
        std::vector<double> seconds;
        double peakMib = 0;
    };
    std::vector<Program> programs;
    programs.push_back({"report", {CLAUSEMILL_REPORT_EXE, "--color=never", file.string()}, {}, 0});
    for (std::size_t k = 1; k < OutputFormatNames.size(); ++k) {
        const std::string name(OutputFormatNames[k]);
        programs.push_back({name, {CLAUSEMILL_REPORT_EXE, "--format=" + name, file.string()}, {}, 0});
    }
    programs.push_back({"wc -w", {"wc", "-w", file.string()}, {}, 0});
    for (int k = 0; k < reps; ++k) {
        std::printf("rep %d:", k + 1);
        for (Program& program : programs) {
            const ChildRun run = runChild(program.argv);
            program.seconds.push_back(run.seconds);
            program.peakMib = std::max(program.peakMib, run.peakMib);
            std::printf(" %s %.3f s;", program.name.c_str(), run.seconds);
        }
        std::printf("\n");
    }
    const double inputMib = bytes / (1024.0 * 1024.0);
    const double report = median(programs.front().seconds);
    const double wc = median(programs.back().seconds);
    std::printf("\ninput: %s, %.0f bytes (%.1f MiB)\n", file.c_str(), bytes, inputMib);
    std::printf("wc locale: %s\n\n", localeOfThisProcess().c_str());
    std::printf("| program | median s | MB/s of input | peak RSS MiB | peak / input | "
                "time / report |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    std::vector<std::string> slower;
    for (const Program& program : programs) {
        const double seconds = median(program.seconds);
        const bool isClausemill = &program != &programs.back();
        const std::string label =
            isClausemill ? "clausemill-report " + program.argv[1] : program.name;
        std::printf("| %s | %.3f | %.0f | %.1f | %.2f | %.2f |\n", label.c_str(), seconds,
                    bytes / seconds / 1e6, program.peakMib, program.peakMib / inputMib,
                    seconds / report);
        if (isClausemill && seconds > report) slower.push_back(program.name);
    }
    std::printf("\nthroughput report / wc: %.2f; report peak / input: %.2f (the targets: "
                "--targets)\n",
                wc / report, programs.front().peakMib / inputMib);
    std::printf("formats slower than report:");
    for (const std::string& name : slower) std::printf(" %s", name.c_str());
    std::printf("%s\n", slower.empty() ? " none" : "");
}

/// The first processor this program may run on, for the pinned runs.
int firstUsableCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) return cpu;
    }
    return 0;
}

const char* verdict(bool met) { return met ? "met" : "not met"; }

/// The resident peak of a running process, in MiB (VmHWM), or -1.
double residentPeakMib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

struct EndlessPipe {
    double firstOutputSeconds = 0;  // from the start to the first byte of the report
    double peakMib = 0;             // after gigabytes fed
    std::size_t temporaryFiles = 0; // in TMPDIR, and deleted files the process holds open
    std::uint64_t fedBytes = 0;
};

/// clausemill-report on an endless pipe of a line with an accent, fed until feedBytes, with
/// TMPDIR a fresh folder; the report is read and thrown away.
EndlessPipe endlessPipe(const std::filesystem::path& dir, std::uint64_t feedBytes) {
    const std::filesystem::path tmp = dir / "tmp";
    std::filesystem::create_directories(tmp);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start clausemill-report");
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::execl(CLAUSEMILL_REPORT_EXE, CLAUSEMILL_REPORT_EXE, "--color=never", nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::atomic<std::uint64_t> fed{0};
    std::thread feeder([&fed, feedBytes, fd = in[1]] {
        std::string block;
        while (block.size() < (1 << 16)) block += "The caf\xC3\xA9 is open. Fine.\n";
        while (fed < feedBytes) {
            std::string_view rest = block;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n <= 0) return;
                rest.remove_prefix(static_cast<std::size_t>(n));
                fed += static_cast<std::uint64_t>(n);
            }
        }
    });
    EndlessPipe result;
    std::vector<char> buffer(1 << 16);
    bool first = true;
    while (fed < feedBytes) {
        const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        if (first) result.firstOutputSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        first = false;
    }
    result.fedBytes = fed;
    result.peakMib = residentPeakMib(pid);
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
        (void)entry;
        ++result.temporaryFiles;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().find("(deleted)") !=
            std::string::npos) {
            ++result.temporaryFiles;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    ::close(in[1]);
    feeder.join();
    return result;
}

/// How the input is read, each figure beside its yardstick in this run, the programs taking
/// turns in every repetition.
void printReading(const std::filesystem::path& file, int reps, const std::filesystem::path& dir) {
    const std::string report = CLAUSEMILL_REPORT_EXE;
    std::vector<double> fromFile, fromPipe, wc, cat;
    const std::string pipeline = "cat '" + file.string() + "' | exec '" + report + "' --color=never";
    for (int k = 0; k < reps; ++k) {
        fromFile.push_back(runChild({report, "--color=never", file.string()}).seconds);
        cat.push_back(runChild({"cat", file.string()}).seconds);
        fromPipe.push_back(runChild({"/bin/sh", "-c", pipeline}).seconds);
        wc.push_back(runChild({"wc", "-w", file.string()}).seconds);
        std::printf("rep %d: file %.3f s, cat %.3f s, pipe %.3f s, wc -w %.3f s\n", k + 1,
                    fromFile.back(), cat.back(), fromPipe.back(), wc.back());
    }
    // Small files: the program as it runs (one thread below its threshold), and on one
    // processor (one thread whatever the size), taking turns.
    const int cpu = firstUsableCpu();
    struct Small {
        int mib;
        std::vector<double> threads, one;
    };
    std::vector<Small> small = {{1, {}, {}}, {2, {}, {}}, {4, {}, {}}, {8, {}, {}}};
    for (Small& size : small) {
        const std::filesystem::path path = writeRepeatedCorpus(dir, size.mib);
        for (int k = 0; k < 3 * reps; ++k) {
            size.threads.push_back(runChild({report, "--color=never", path.string()}).seconds);
            size.one.push_back(runChild({report, "--color=never", path.string()}, cpu).seconds);
        }
        std::filesystem::remove(path);
    }
    const EndlessPipe endless = endlessPipe(dir, std::uint64_t{2} << 30);

    const double fileWc = median(wc) / median(fromFile);
    const double fileCat = median(fromFile) / median(cat);
    const double pipeWc = median(wc) / median(fromPipe);
    std::printf("\n| target | measured | yardstick | ratio | goal | verdict |\n");
    std::printf("|---|---:|---:|---:|---:|---|\n");
    std::printf("| report of the file, whole machine, against wc -w | %.3f s | %.3f s | %.2fx | "
                ">= 10x | %s |\n",
                median(fromFile), median(wc), fileWc, verdict(fileWc >= 10));
    std::printf("| the same against cat FILE > /dev/null | %.3f s | %.3f s | %.2fx | <= 2.5x | "
                "%s |\n",
                median(fromFile), median(cat), fileCat, verdict(fileCat <= 2.5));
    std::printf("| cat FILE \\| clausemill-report, against wc -w | %.3f s | %.3f s | %.2fx | "
                ">= 6x | %s |\n",
                median(fromPipe), median(wc), pipeWc, verdict(pipeWc >= 6));
    for (const Small& size : small) {
        const double ratio = median(size.threads) / median(size.one);
        std::printf("| %d MiB file as run, against one processor (cpu %d) | %.4f s | %.4f s | "
                    "%.2fx | %s | %s |\n",
                    size.mib, cpu, median(size.threads), median(size.one), ratio,
                    size.mib == 1 ? "<= 1x" : "", size.mib == 1 ? verdict(ratio <= 1.0) : "");
    }
    std::printf("| endless pipe: first output | %.3f s | | | <= 1 s | %s |\n",
                endless.firstOutputSeconds, verdict(endless.firstOutputSeconds <= 1));
    std::printf("| endless pipe: resident peak after %.1f GiB | %.1f MiB | | | <= 256 MiB | %s |\n",
                static_cast<double>(endless.fedBytes) / (1 << 30), endless.peakMib,
                verdict(endless.peakMib > 0 && endless.peakMib <= 256));
    std::printf("| endless pipe: files in TMPDIR or deleted and held open | %zu | | | 0 | %s |\n",
                endless.temporaryFiles, verdict(endless.temporaryFiles == 0));
}

/// Every format on one processor against wc -w there, each with its target: the throughput
/// ratio wc time / format time, medians of reps runs taken in turn.
void printOneProcessorTargets(const std::filesystem::path& file, int reps,
                              const std::string& report) {
    struct Target {
        std::string name;
        std::vector<std::string> argv;
        double goal;  // the least ratio that meets the target
        bool notSlower;  // the target is the ratio measured before the writers' work
        std::vector<double> seconds;
    };
    std::vector<Target> targets = {
        {"report --color=never", {report, "--color=never", file.string()}, 2.5, false, {}},
        {"tsv", {report, "--format=tsv", file.string()}, 1.5, false, {}},
        {"jsonl", {report, "--format=jsonl", file.string()}, 1.2, false, {}},
        {"html", {report, "--format=html", file.string()}, 1.5, false, {}},
        {"rtf", {report, "--format=rtf", file.string()}, 1.5, false, {}},
        {"sentences", {report, "--format=sentences", file.string()}, 2.36, true, {}},
        {"stats", {report, "--format=stats", file.string()}, 3.25, true, {}},
    };
    const int cpu = firstUsableCpu();
    std::vector<double> wc;
    for (int k = 0; k < reps; ++k) {
        std::printf("rep %d:", k + 1);
        for (Target& target : targets) {
            target.seconds.push_back(runChild(target.argv, cpu).seconds);
            std::printf(" %s %.3f s;", target.name.c_str(), target.seconds.back());
        }
        wc.push_back(runChild({"wc", "-w", file.string()}, cpu).seconds);
        std::printf(" wc %.3f s\n", wc.back());
    }
    const double yardstick = median(wc);
    std::printf("\n| on processor %d | median s | wc -w s | throughput / wc -w | target | "
                "verdict |\n|---|---:|---:|---:|---:|---|\n", cpu);
    for (const Target& target : targets) {
        const double ratio = yardstick / median(target.seconds);
        std::printf("| %s | %.3f | %.3f | %.2fx | %s>= %.2fx%s | %s |\n", target.name.c_str(),
                    median(target.seconds), yardstick, ratio,
                    target.notSlower ? "not slower (" : "", target.goal,
                    target.notSlower ? ")" : "", verdict(ratio >= target.goal));
    }
}

/// The peak memory of the report of the corpus 4,096 times (4 GiB), from a file and from a
/// pipe this program feeds from memory.
void printFourGibibytePeaks(const std::filesystem::path& dir) {
    const std::string report = CLAUSEMILL_REPORT_EXE;
    std::ifstream in(CorpusPath(), std::ios::binary);
    const std::string corpus((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int copies = 4096;
    const std::filesystem::path big = dir / "corpus_4GiB.txt";
    {
        std::ofstream out(big, std::ios::binary);
        for (int k = 0; k < copies; ++k) out.write(corpus.data(), static_cast<std::streamsize>(corpus.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + big.string());
    }
    const ChildRun fromFile = runChild({report, "--color=never", big.string()});
    std::filesystem::remove(big);
    const ChildRun fromPipe = runChild({report, "--color=never", "-"}, -1, [&](int fd) {
        for (int k = 0; k < copies; ++k) {
            std::string_view rest = corpus;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                if (n <= 0) return;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
        }
    });
    std::printf("\n| target | measured | goal | verdict |\n|---|---:|---:|---|\n");
    std::printf("| peak memory, 4 GiB file | %.1f MiB | <= 256 MiB | %s |\n", fromFile.peakMib,
                verdict(fromFile.peakMib <= 256));
    std::printf("| peak memory, 4 GiB pipe | %.1f MiB | <= 256 MiB | %s |\n", fromPipe.peakMib,
                verdict(fromPipe.peakMib <= 256));
    std::printf("(4 GiB runs: file %.2f s, pipe %.2f s)\n", fromFile.seconds, fromPipe.seconds);
}

/// Every speed and scale target in force, each beside its yardstick in the same run: every
/// format on one processor, how the input is read (the whole machine, pipes, small files, an
/// endless pipe), and the peak memory of 4 GiB.
void printTargets(const std::filesystem::path& file, int reps, const std::filesystem::path& dir) {
    std::printf("== every format on one processor\n");
    printOneProcessorTargets(file, reps, CLAUSEMILL_REPORT_EXE);
    std::printf("\n== how the input is read\n");
    printReading(file, reps, dir);
    std::printf("\n== 4 GiB\n");
    printFourGibibytePeaks(dir);
}

/// Each writer alone on this thread: the records of the corpus repeated mib times, scanned
/// once, rendered in stretches of 2,048 words as the program renders them (each stretch its
/// own text, its records' offsets from its start), the output dropped every 256 KiB; the best
/// of reps passes, in nanoseconds a word.
void printWriters(int mib, int reps) {
    const std::string text = RepeatedCorpus(static_cast<std::size_t>(mib));
    const AbbreviationList list = BuiltInAbbreviations();
    constexpr std::size_t kStretch = 2048;
    std::vector<std::string_view> texts;
    std::vector<std::vector<WordRecord>> stretches;
    RecordScanner scanner(text, list);
    std::vector<WordRecord> batch(kStretch);
    std::int64_t from = 0;
    std::size_t words = 0;
    while (const std::size_t count = scanner.Next(batch)) {
        std::vector<WordRecord> records(batch.begin(), batch.begin() + static_cast<long>(count));
        const std::int64_t to = records.back().end();
        for (WordRecord& record : records) record.start -= static_cast<std::int32_t>(from);
        texts.push_back(std::string_view(text).substr(static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to - from)));
        stretches.push_back(std::move(records));
        words += count;
        from = to;
    }
    std::printf("| writer (%d MiB, %zu words, best of %d) | ms | ns/word | output bytes/word |\n"
                "|---|---:|---:|---:|\n", mib, words, reps);
    for (const OutputFormatInfo& info : OutputFormats) {
        if (info.format == OutputFormat::Stats) continue;  // writes only at the end
        const std::unique_ptr<Rendering> rendering = info.make(RenderOptions{});
        double best = 1e300;
        std::size_t bytes = 0;
        for (int k = 0; k < reps; ++k) {
            std::string out;
            bytes = 0;
            const auto start = Clock::now();
            for (std::size_t s = 0; s < stretches.size(); ++s) {
                rendering->Piece(PieceContext{s == 0, s + 1 == stretches.size(), 0, 0, {}, {}},
                                 texts[s], stretches[s], out);
                if (out.size() >= (std::size_t{256} << 10)) {
                    bytes += out.size();
                    out.clear();
                }
            }
            bytes += out.size();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("| %s | %.1f | %.2f | %.1f |\n", std::string(info.name).c_str(), best * 1e3,
                    best * 1e9 / static_cast<double>(words),
                    static_cast<double>(bytes) / static_cast<double>(words));
    }
}

/// A pane that keeps only the length: what the parse run costs with a pane that does nothing.
class NullPane : public ReportPane {
public:
    void Clear() override { length_ = 0; }
    void SetColor(Color) override {}
    void SetBold(bool) override {}
    void AppendLine(std::string_view text) override {
        length_ += static_cast<std::int64_t>(text.size()) + 2;
    }
    std::int64_t TextLength() const override { return length_; }
    void SetCaret(std::int64_t) override {}
    void InsertAtCaret(std::string_view text) override {
        length_ += static_cast<std::int64_t>(text.size());
    }
    void ScrollCaretIntoView() override {}

private:
    std::int64_t length_ = 0;
};

double bestOfThree(const std::function<void()>& work) {
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void printPieces(const std::filesystem::path& file) {
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    const AbbreviationList list = BuiltInAbbreviations();
    std::string text;
    auto row = [bytes](const char* name, double seconds) {
        std::printf("| %s | %.3f | %.0f |\n", name, seconds, bytes / seconds / 1e6);
    };
    std::printf("| piece (best of 3) | s | MB/s of input |\n|---|---:|---:|\n");
    row("read and decode the file", bestOfThree([&] { text = ReadInputTextFile(file); }));
    row("parse run into a pane that does nothing",
        bestOfThree([&] { NullPane pane; RunParse(text, list, pane); }));
    std::size_t written = 0;
    for (bool color : {false, true}) {
        row(color ? "parse run into the stream pane, colour, output dropped"
                  : "parse run into the stream pane, no colour, output dropped",
            bestOfThree([&] {
                written = 0;
                StreamReportPane pane([&written](std::string_view piece) { written += piece.size(); },
                                      color);
                RunParse(text, list, pane);
                pane.Finish();
            }));
        std::printf("|   (output %zu bytes) | | |\n", written);
    }
    row("the program's report: pieces on all threads, no colour, output dropped",
        bestOfThree([&] {
            WriteParallelReport(text, list, false, [](std::string_view) {});
        }));
    // Each format as the program renders it, the text already read: what the formats cost
    // beyond the parse, side by side.
    for (std::size_t k = 0; k < OutputFormatNames.size(); ++k) {
        RenderOptions options;
        options.title = file.string();
        const auto rendering = MakeRendering(static_cast<OutputFormat>(k), options);
        std::size_t outputBytes = 0;
        const std::string name = "format " + std::string(OutputFormatNames[k]) +
                                 ": pieces on all threads, output dropped";
        row(name.c_str(), bestOfThree([&] {
                outputBytes = 0;
                WriteParallelRendering(text, list, *rendering, {}, [&outputBytes](std::string_view piece) {
                    outputBytes += piece.size();
                });
            }));
        std::printf("|   (output %zu bytes) | | |\n", outputBytes);
    }
}

/// The analyses that tune the list against the statistics, which parse the same text and write
/// next to nothing: each within 3x of it, measured in turns in this run.
void printTuning(const std::filesystem::path& file, int reps, const std::filesystem::path& dir,
                 const std::string& program) {
    // A gold of the corpus: its own sentences, one a line, as the sentences format writes them.
    const std::filesystem::path gold = dir / "corpus.gold";
    {
        const std::string text = ReadInputTextFile(file);
        std::ofstream out(gold, std::ios::binary);
        const std::unique_ptr<Rendering> sentences =
            MakeRendering(OutputFormat::Sentences, RenderOptions{});
        WriteParallelRendering(text, BuiltInAbbreviations(), *sentences, {},
                               [&out](std::string_view piece) {
                                   out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                               });
        if (!out.flush()) throw std::runtime_error("cannot write " + gold.string());
    }
    struct Run {
        std::string name;
        std::vector<std::string> argv;
        std::vector<double> seconds;
        double peakMib = 0;
    };
    std::vector<Run> runs = {
        {"--format=stats", {program, "--builtin-abbreviations", "--format=stats", file.string()}, {}, 0},
        {"--suggest-abbreviations",
         {program, "--builtin-abbreviations", "--suggest-abbreviations", file.string()}, {}, 0},
        {"--compare GOLD",
         {program, "--builtin-abbreviations", "--compare", gold.string(), file.string()}, {}, 0},
    };
    // Each run of a rep in turn, so that the machine's moods fall on all of them alike.
    auto runInTurns = [reps](std::vector<Run>& some, const char* label) {
        for (int k = 0; k < reps; ++k) {
            std::printf("%srep %d:", label, k + 1);
            for (Run& run : some) {
                const ChildRun child = runChild(run.argv);
                run.seconds.push_back(child.seconds);
                run.peakMib = std::max(run.peakMib, child.peakMib);
                std::printf(" %s %.3f s;", run.name.c_str(), child.seconds);
            }
            std::printf("\n");
        }
    };
    runInTurns(runs, "");
    const double mib = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    const double stats = median(runs.front().seconds);
    std::printf("\n| clausemill-report (%d reps, %.0f MiB) | median s | peak RSS MiB | time / "
                "stats | goal | verdict |\n",
                reps, mib);
    std::printf("|---|---:|---:|---:|---:|---|\n");
    for (const Run& run : runs) {
        const double ratio = median(run.seconds) / stats;
        const bool yardstick = &run == &runs.front();
        std::printf("| %s | %.3f | %.1f | %.2f | %s | %s |\n", run.name.c_str(),
                    median(run.seconds), run.peakMib, ratio, yardstick ? "" : "<= 3x",
                    yardstick ? "" : verdict(ratio <= 3));
    }

    // A hostile text for the suggestions: every word a candidate of its own, so what one
    // candidate costs is all there is.
    const std::filesystem::path hostile = writeDistinctWordsAPeriodFollows(dir, 50);
    std::vector<Run> hostileRuns = {
        {"--format=stats", {program, "--builtin-abbreviations", "--format=stats", hostile.string()}, {}, 0},
        {"--suggest-abbreviations",
         {program, "--builtin-abbreviations", "--suggest-abbreviations", hostile.string()}, {}, 0},
    };
    runInTurns(hostileRuns, "hostile ");
    // Against the corpus's own suggestions, MiB for MiB: what a hostile text costs more.
    const double hostileMib =
        static_cast<double>(std::filesystem::file_size(hostile)) / (1024.0 * 1024.0);
    const Run& corpus = runs[1];
    const Run& suggestions = hostileRuns.back();
    std::printf("\n| 50 MiB of distinct six-letter words, each followed by \". \" (%d reps) | "
                "median s | peak RSS MiB | ms per MiB | peak MiB per MiB |\n"
                "|---|---:|---:|---:|---:|\n",
                reps);
    for (const Run& run : hostileRuns) {
        std::printf("| %s | %.3f | %.1f | %.2f | %.2f |\n", run.name.c_str(), median(run.seconds),
                    run.peakMib, 1000 * median(run.seconds) / hostileMib, run.peakMib / hostileMib);
    }
    std::printf("| --suggest-abbreviations on the corpus (above) | %.3f | %.1f | %.2f | %.2f |\n",
                median(corpus.seconds), corpus.peakMib, 1000 * median(corpus.seconds) / mib,
                corpus.peakMib / mib);
    const double time = (median(suggestions.seconds) / hostileMib) / (median(corpus.seconds) / mib);
    const double memory = (suggestions.peakMib / hostileMib) / (corpus.peakMib / mib);
    std::printf("\n| suggestions, hostile / corpus, per MiB | ratio | goal | verdict |\n"
                "|---|---:|---:|---|\n");
    std::printf("| time | %.1f | <= 10x | %s |\n", time, verdict(time <= 10));
    std::printf("| peak memory | %.1f | <= 3x | %s |\n", memory, verdict(memory <= 3));

    // A text with no cut at all, one word of 64 and of 256 MiB: the time should grow as the
    // size (4x), as it does once a search for the next cut goes on where the last one stopped;
    // begun again after every read, it grew as the square (1 GiB took 55 s).
    const std::filesystem::path small = dir / "uncut_64MiB.txt";
    const std::filesystem::path large = dir / "uncut_256MiB.txt";
    std::ofstream(small, std::ios::binary) << std::string(std::size_t{64} << 20, 'a');
    std::ofstream(large, std::ios::binary) << std::string(std::size_t{256} << 20, 'a');
    std::printf("\n| a text without a cut (%d reps) | 64 MiB, median s | 256 MiB, median s | "
                "ratio | goal | verdict |\n|---|---:|---:|---:|---:|---|\n",
                reps);
    for (const char* action : {"--suggest-abbreviations", "--compare"}) {
        auto argv = [&](const std::filesystem::path& text) {
            std::vector<std::string> args = {program, "--builtin-abbreviations", action};
            if (std::string_view(action) == "--compare") args.push_back(text.string());
            args.push_back(text.string());
            return args;
        };
        std::vector<double> smaller, larger;
        for (int k = 0; k < reps; ++k) {
            smaller.push_back(runChild(argv(small)).seconds);
            larger.push_back(runChild(argv(large)).seconds);
        }
        const double ratio = median(larger) / median(smaller);
        std::printf("| %s | %.3f | %.3f | %.2fx | <= 6x | %s |\n", action, median(smaller),
                    median(larger), ratio, verdict(ratio <= 6));
    }
    std::filesystem::remove(small);
    std::filesystem::remove(large);
}

}  // namespace
}  // namespace clausemill

int main(int argc, char** argv) {
    using namespace clausemill;
    int reps = 5;
    int mib = 100;
    bool pieces = false;
    bool targets = false;
    bool reading = false;
    bool oneProcessor = false;
    bool writers = false;
    std::string program = CLAUSEMILL_REPORT_EXE;  // another build's, to compare
    bool tuning = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--reps" && k + 1 < argc) reps = std::atoi(argv[++k]);
        else if (arg == "--mib" && k + 1 < argc) mib = std::atoi(argv[++k]);
        else if (arg == "--pieces") pieces = true;
        else if (arg == "--targets") targets = true;
        else if (arg == "--reading") reading = true;
        else if (arg == "--one-processor") oneProcessor = true;
        else if (arg == "--writers") writers = true;
        else if (arg == "--program" && k + 1 < argc) program = argv[++k];
        else if (arg == "--tuning") tuning = true;
        else {
            std::fprintf(stderr, "usage: cli_bench [--reps N] [--mib N] [--pieces | --targets | "
                                 "--reading | --writers | (--one-processor | --tuning) "
                                 "[--program PATH]]\n");
            return 2;
        }
    }
    try {
        if (writers) {
            printWriters(mib == 100 ? 20 : mib, reps);
            return 0;
        }
        char pattern[] = "/tmp/clausemill-cli-bench-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) throw std::runtime_error("cannot make a temporary folder");
        const std::filesystem::path file = writeRepeatedCorpus(dir, mib);
        if (pieces) printPieces(file);
        else if (targets) printTargets(file, reps, dir);
        else if (reading) printReading(file, reps, dir);
        else if (oneProcessor) printOneProcessorTargets(file, reps, program);
        else if (tuning) printTuning(file, reps, dir, program);
        else printTable(file, reps);
        std::filesystem::remove_all(dir);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
