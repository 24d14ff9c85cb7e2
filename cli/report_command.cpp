#include "cli/report_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/command_line.h"
#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/display_rule.h"
#include "report/sample_text.h"

namespace clausemill {

namespace {

/// A failure to write the report; what() is the system's reason.
class WriteError : public std::system_error {
public:
    explicit WriteError(int error)
        : std::system_error(error, std::generic_category(), "Cannot write the report") {}
};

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

/// Writes "clausemill-report: MESSAGE". Every message passes the display rule: the ones that
/// quote input already show it so, and a path inside another error's text is shown safely too.
void writeMessage(std::string_view message) {
    std::string line(ProgramName);
    line.append(": ").append(DisplayText(message)).append("\n");
    try {
        writeAll(STDERR_FILENO, line);
    } catch (const WriteError&) {
        // Nowhere left to say it.
    }
}

/// "Cannot open file PATH: REASON", PATH shown by the display rule.
std::system_error cannotOpen(std::string_view path, int error) {
    return std::system_error(error, std::generic_category(),
                             "Cannot open file " + DisplayText(path));
}

/// Closes a file descriptor when it goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

/// Reads fd to its end, as a stream: a pipe, a FIFO or a device gives no size beforehand.
/// Throws what fail(errno) makes.
template <class Fail>
std::string readToEnd(int fd, Fail fail) {
    std::string bytes;
    std::size_t got = 0;
    while (true) {
        if (bytes.size() - got < 64 * 1024) {
            bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 20));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fail(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

/// The text to parse, and what maps its offsets back to the input as decoded.
struct InputText {
    std::string text;                   // line breaks as CR LF, as the window parses it
    std::vector<std::int64_t> widened;  // see WidenedLineBreaks; only when offsets are asked
    std::string name;                   // names the input in a title
};

/// Whether text holds a line break that is not CR LF. WidenedLineBreaks walks a text break by
/// break; most texts need none of it, and memchr tells so at memory speed.
bool holdsLoneLineBreak(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    auto next = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    };
    for (const char* lf = next(begin, '\n'); lf != nullptr; lf = next(lf + 1, '\n')) {
        if (lf == begin || lf[-1] != '\r') return true;
    }
    for (const char* cr = next(begin, '\r'); cr != nullptr; cr = next(cr + 1, '\r')) {
        if (cr + 1 == end || cr[1] != '\n') return true;
    }
    return false;
}

/// The parsed text from the decoded one. Only the formats that give offsets need the widened
/// line breaks; a text without lone line breaks is kept as it is, with no copy.
InputText fromDecoded(std::string decoded, bool offsets, std::string name) {
    InputText input;
    input.name = std::move(name);
    if (!holdsLoneLineBreak(decoded)) {
        input.text = std::move(decoded);
        return input;
    }
    if (offsets) input.widened = WidenedLineBreaks(decoded);
    input.text = NormalizeLineBreaks(decoded);
    return input;
}

InputText readStandardInput(bool offsets) {
    std::string decoded = DecodeTextBytes(readToEnd(STDIN_FILENO, [](int error) {
        return std::system_error(error, std::generic_category(), "Cannot read standard input");
    }));
    return fromDecoded(std::move(decoded), offsets, "standard input");
}

/// A file, a FIFO, a device or /dev/stdin: anything that reads as a stream but a directory.
/// Opening a FIFO waits for its writer, as any filter does.
InputText readInputFile(const std::string& path, bool offsets) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0) throw cannotOpen(path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) throw cannotOpen(path, errno);
    if (S_ISDIR(status.st_mode)) throw cannotOpen(path, EISDIR);
    auto fail = [&path](int error) { return cannotOpen(path, error); };
    if (S_ISREG(status.st_mode)) {
        // The window's reading: sized once, decoded in place, CR LF kept without a copy.
        try {
            if (!offsets) return {ReadInputTextFile(path), {}, path};
            return fromDecoded(ReadTextFile(path), offsets, path);
        } catch (const FileOpenError&) {
            // Replaced or failing since it was opened: what the open file gives, or the
            // system's reason why not.
        }
    }
    return fromDecoded(DecodeTextBytes(readToEnd(file.fd(), fail)), offsets, path);
}

InputText readInput(const CommandLine& command, bool offsets) {
    if (!command.inputFile) {
        if (::isatty(STDIN_FILENO) == 1) return {std::string(SampleText()), {}, "sample text"};
        return readStandardInput(offsets);
    }
    if (*command.inputFile == "-") return readStandardInput(offsets);
    return readInputFile(*command.inputFile, offsets);
}

struct AbbreviationsInUse {
    AbbreviationList list;
    std::string source;  // "built-in", "Abbrev1.txt" or the file given
};

AbbreviationsInUse readAbbreviations(const CommandLine& command) {
    AbbreviationsInUse abbreviations;
    if (command.abbreviationFile) {
        abbreviations.list.LoadFromFile(*command.abbreviationFile);
        abbreviations.list.Sort();
        abbreviations.source = *command.abbreviationFile;
    } else if (command.builtinAbbreviations) {
        abbreviations.list = BuiltInAbbreviations();
        abbreviations.source = "built-in";
    } else {
        // The rule LoadStartupAbbreviations applies, asked first to name the source.
        std::error_code error;
        const bool startupFile = std::filesystem::is_regular_file(
            std::filesystem::status(StartupAbbreviationFile, error));
        LoadStartupAbbreviations(abbreviations.list);
        abbreviations.source = startupFile ? StartupAbbreviationFile : "built-in";
    }
    return abbreviations;
}

int listAbbreviations(const CommandLine& command) {
    const AbbreviationsInUse abbreviations = readAbbreviations(command);
    std::string out;
    for (std::int32_t k = 0; k < abbreviations.list.Count(); ++k) {
        AppendDisplayed(out, abbreviations.list[k], TabShown::AsItself);
        out.push_back('\n');
    }
    writeAll(STDOUT_FILENO, out);
    return ExitSuccess;
}

bool givesOffsets(OutputFormat format) {
    return format == OutputFormat::JsonLines || format == OutputFormat::Tsv ||
           format == OutputFormat::Stats;
}

int writeReport(const CommandLine& command) {
    const AbbreviationsInUse abbreviations = readAbbreviations(command);
    const InputText input = readInput(command, givesOffsets(command.format));
    RenderOptions options;
    options.color = command.format == OutputFormat::Report &&
                    UseColor(command.color, ::isatty(STDOUT_FILENO) == 1,
                             std::getenv("NO_COLOR"), std::getenv("TERM"));
    options.title = input.name;
    options.abbreviationSource = abbreviations.source;
    options.abbreviationCount = abbreviations.list.Count();
    const std::unique_ptr<Rendering> rendering = MakeRendering(command.format, options);
    ParallelReportOptions pieces;
    // JSON Lines and TSV write 20 and 6 bytes a byte of text: half-size pieces halve the output
    // held in flight (about 600 MiB of peak memory for 100 MiB of text otherwise) at no cost in
    // time.
    if (command.format == OutputFormat::JsonLines || command.format == OutputFormat::Tsv) {
        pieces.pieceBytes /= 2;
    }
    WriteParallelRendering(input.text, abbreviations.list, *rendering, input.widened,
                           [](std::string_view piece) { writeAll(STDOUT_FILENO, piece); },
                           pieces);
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
            case CommandLine::Action::ListAbbreviations:
                return listAbbreviations(command);
            case CommandLine::Action::Report:
                return writeReport(command);
        }
    } catch (const std::exception& error) {
        // "Cannot open file PATH: REASON", a failed read of standard input or a failed write:
        // the system's own text.
        writeMessage(error.what());
    }
    return ExitFileError;
}

}  // namespace clausemill
