#pragma once
// What the command line's hostile-input tests share: clausemill-report run as a child process
// in a scratch folder of its own, its output and exit code collected.

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

extern char** environ;

namespace clausemill::hostile {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;           // -1 when ended by a signal
    int signal = 0;
    std::string out;             // standard output, its first kKeptOutput bytes
    std::uintmax_t outSize = 0;  // all of it
    std::string err;
};

inline constexpr std::size_t kKeptOutput = std::size_t{64} << 20;

// Resource limits for the child, each left as it is when 0.
struct Limits {
    unsigned stackKiB = 0;
    unsigned long addressSpaceKiB = 0;
    unsigned cpuSeconds = 0;
    // Processes and threads of the child's user (run as an unprivileged user when the test
    // runs as root, whom the limit does not bind).
    unsigned processes = 0;
};

// Where the child's standard input and output go.
struct Streams {
    std::optional<std::string> input = std::nullopt;  // through a pipe, written by a thread; else /dev/null
    enum class Output { Pipe, Closed, ReadOnly } output = Output::Pipe;
};

// Whether the unprivileged user that a process limit runs the program as may run it: a build
// under a folder only root may enter (/root, as a fresh machine has it) cannot be run so.
inline bool UnprivilegedUserMayRun(const char* program) {
    if (::geteuid() != 0) return true;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && ::access(program, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostileCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // a child that stops reading its input early
        std::string pattern = (fs::temp_directory_path() / "clausemill-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // An unprivileged child must reach its working folder and files.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(std::string_view name) const { return dir_ / name; }
    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path file = path(name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return file;
    }

    // Runs the program in the test's folder (no Abbrev1.txt there), standard input empty,
    // standard output read through a pipe as it comes, standard error into a file. Limits are
    // set by the shell that then becomes the program, so they hold from its first instruction.
    Result run(std::vector<std::string> arguments, Limits limits = {}, Streams streams = {}) const {
        arguments.insert(arguments.begin(), {CLAUSEMILL_REPORT_EXE, "--color=never"});
        if (limits.stackKiB != 0 || limits.addressSpaceKiB != 0 || limits.cpuSeconds != 0) {
            std::string script;
            auto limit = [&script](const char* option, unsigned long value) {
                if (value != 0) {
                    script += "ulimit " + std::string(option) + " " + std::to_string(value) + "; ";
                }
            };
            limit("-s", limits.stackKiB);
            limit("-v", limits.addressSpaceKiB);
            limit("-t", limits.cpuSeconds);
            script += "exec \"$0\" \"$@\"";
            arguments.insert(arguments.begin(), {"/bin/sh", "-c", script});
        }
        if (limits.processes != 0) {
#if defined(__SANITIZE_ADDRESS__)
            // The leak check at exit needs a thread of its own, which the limit refuses.
            arguments.insert(arguments.begin(), {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
            const std::string count = std::to_string(limits.processes);
            arguments.insert(arguments.begin(),
                             {"/usr/bin/prlimit", "--nproc=" + count + ":" + count, "--"});
            if (::geteuid() == 0) {
                arguments.insert(arguments.begin(), {"/usr/bin/setpriv", "--reuid=65534",
                                                     "--regid=65534", "--clear-groups"});
            }
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        int inputFds[2] = {-1, -1};
        const std::string errPath = (dir_ / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.input) {
            EXPECT_EQ(::pipe(inputFds), 0);
            posix_spawn_file_actions_adddup2(&actions, inputFds[0], 0);
            posix_spawn_file_actions_addclose(&actions, inputFds[0]);
            posix_spawn_file_actions_addclose(&actions, inputFds[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        switch (streams.output) {
        case Streams::Output::Pipe: posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1); break;
        case Streams::Output::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
        case Streams::Output::ReadOnly:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_RDONLY, 0);
            break;
        }
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        EXPECT_EQ(spawned, 0) << argv[0];
        std::thread writer;
        if (streams.input) {
            ::close(inputFds[0]);
            writer = std::thread([input = std::string_view(*streams.input), fd = inputFds[1]] {
                for (std::string_view rest = input; !rest.empty();) {
                    const ssize_t n = ::write(fd, rest.data(), rest.size());
                    if (n <= 0) break;
                    rest.remove_prefix(static_cast<std::size_t>(n));
                }
                ::close(fd);
            });
        }

        Result result;
        std::string buffer(1 << 16, '\0');
        while (true) {
            const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
            if (n <= 0) break;
            const auto got = static_cast<std::size_t>(n);
            result.outSize += got;
            if (result.out.size() < kKeptOutput) {
                result.out.append(buffer, 0, std::min(got, kKeptOutput - result.out.size()));
            }
        }
        ::close(pipeFds[0]);
        int status = 0;
        if (spawned == 0 && ::waitpid(child, &status, 0) == child) {
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
        if (writer.joinable()) writer.join();
        result.err = readFile(errPath);
        return result;
    }

    // The program's report of a file that holds just text, UTF-8 without a BOM.
    Result reportOfText(std::string_view text) const {
        return run({write("plain.txt", text).string()});
    }

private:
    fs::path dir_;
};

}  // namespace clausemill::hostile
