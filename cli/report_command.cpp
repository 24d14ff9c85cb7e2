#include "cli/report_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "cli/command_line.h"
#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/sample_text.h"

namespace clausemill {

namespace {

/// A failure to write the report; what() is the system's reason.
class WriteError : public std::system_error {
public:
    explicit WriteError(int error)
        : std::system_error(error, std::generic_category(), "Cannot write the report") {}
};

/// Running out of memory, told in words: "Not enough memory to " and what was being done. The
/// text is a literal, so saying it needs no memory.
class OutOfMemoryError : public std::exception {
public:
    explicit OutOfMemoryError(const char* message) : message_(message) {}
    const char* what() const noexcept override { return message_; }

private:
    const char* message_;
};

template <typename Step>
auto withMemoryMessage(const char* message, Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError(message);
    }
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw WriteError(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void writeMessage(std::string_view message) {
    std::string line(ProgramName);
    line.append(": ").append(message).append("\n");
    try {
        writeAll(STDERR_FILENO, line);
    } catch (const WriteError&) {
        // Nowhere left to say it.
    }
}

/// Standard input, read to its end and decoded as a file is.
std::string readStandardInput() {
    std::string bytes;
    std::size_t got = 0;
    while (true) {
        if (bytes.size() - got < 64 * 1024) bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 20));
        const ssize_t n = ::read(STDIN_FILENO, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot read standard input");
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    std::string text = DecodeTextBytes(bytes);
    bytes = std::string();
    return NormalizeLineBreaks(text);
}

std::string readInput(const CommandLine& command) {
    if (!command.inputFile) return std::string(SampleText());
    if (*command.inputFile == "-") return readStandardInput();
    return ReadInputTextFile(*command.inputFile);
}

AbbreviationList readAbbreviations(const CommandLine& command) {
    AbbreviationList list;
    if (command.abbreviationFile) {
        list.LoadFromFile(*command.abbreviationFile);
        list.Sort();
    } else {
        LoadStartupAbbreviations(list);
    }
    return list;
}

int writeReport(const CommandLine& command) {
    const AbbreviationList abbreviations =
        withMemoryMessage("Not enough memory to load the abbreviation list",
                          [&] { return readAbbreviations(command); });
    const std::string text =
        withMemoryMessage("Not enough memory to read the text", [&] { return readInput(command); });
    const bool color = UseColor(command.color, ::isatty(STDOUT_FILENO) == 1,
                                std::getenv("NO_COLOR"), std::getenv("TERM"));
    withMemoryMessage("Not enough memory to write the report", [&] {
        WriteParallelReport(text, abbreviations, color,
                            [](std::string_view piece) { writeAll(STDOUT_FILENO, piece); });
    });
    return ExitSuccess;
}

}  // namespace

int RunReportCommand(const std::vector<std::string_view>& arguments) {
    CommandLine command;
    try {
        command = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        writeMessage(error.what());
        writeMessage("try 'clausemill-report --help'");
        return ExitUsageError;
    }
    try {
        switch (command.action) {
            case CommandLine::Action::Help:
                writeAll(STDOUT_FILENO, HelpText());
                return ExitSuccess;
            case CommandLine::Action::Version:
                writeAll(STDOUT_FILENO, VersionText());
                return ExitSuccess;
            case CommandLine::Action::Report:
                return writeReport(command);
        }
    } catch (const FileOpenError& error) {
        // "Cannot open file PATH", and why when the system's error does not say it.
        writeMessage(error.reason().empty() ? std::string(error.what())
                                            : std::string(error.what()) + ": " + error.reason());
    } catch (const std::bad_alloc&) {
        writeMessage("Not enough memory to go on");
    } catch (const std::exception& error) {
        // A failed read of standard input or a failed write: the system's own text; or
        // "Not enough memory to ...".
        writeMessage(error.what());
    }
    return ExitFileError;
}

}  // namespace clausemill
