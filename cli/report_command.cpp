#include "cli/report_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "cli/command_line.h"
#include "cli/parallel_report.h"
#include "cli/tuning_command.h"
#include "parsing/abbreviation_list.h"
#include "parsing/file_pieces.h"
#include "parsing/text_file.h"
#include "parsing/text_stream.h"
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
    /// Gives the descriptor up to a new owner.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

/// The text to parse: a regular file, read in pieces by the threads; anything else read as a
/// stream as it comes; or the sample.
struct Input {
    std::string name;                    // names the input in titles and messages
    std::unique_ptr<OpenFile> file;      // the descriptor the input owns, if any
    std::unique_ptr<TextStream> stream;  // a stream
    std::optional<FileToRead> regular;   // a regular file
    std::size_t bytes = 0;               // a regular file's size from where it is read, else 0
};

/// Reads from fd, open on a regular file, or a stream; the file is read from where fd stands.
void openRegularOrStream(Input& input, int fd, const struct stat& status,
                         const std::optional<std::string>& path, TextEncoding encoding,
                         const std::string& failure) {
    const bool utf16 = encoding == TextEncoding::Utf16LittleEndian ||
                       encoding == TextEncoding::Utf16BigEndian;
    // A regular file of size 0 may still hold text (those of /proc): it is read as a stream.
    if (S_ISREG(status.st_mode) && status.st_size > 0 && !utf16) {
        std::optional<FileToRead> file =
            RegularFileToRead(fd, static_cast<std::uint64_t>(status.st_size), encoding, failure, path);
        if (file) {
            input.bytes = static_cast<std::size_t>(file->end - file->begin);
            input.regular = std::move(file);
            return;
        }
    }
    TextStreamOptions options;
    options.encoding = encoding;
    input.stream = TextStream::OpenDescriptor(fd, failure, options);
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        input.bytes = static_cast<std::size_t>(status.st_size - std::max<off_t>(at, 0));
    }
}

/// A file, a FIFO, a device or /dev/stdin: anything that reads as a stream but a directory.
/// Opening a FIFO waits for its writer, as any filter does.
Input openInputFile(const std::string& path, TextEncoding encoding) {
    Input input;
    input.name = path;
    input.file = std::make_unique<OpenFile>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    const int fd = input.file->fd();
    if (fd < 0) throw cannotOpen(path, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw cannotOpen(path, errno);
    if (S_ISDIR(status.st_mode)) throw cannotOpen(path, EISDIR);
    openRegularOrStream(input, fd, status, path, encoding, "Cannot open file " + DisplayText(path));
    return input;
}

Input openStandardInput(TextEncoding encoding) {
    Input input;
    input.name = "standard input";
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0) status = {};
    openRegularOrStream(input, STDIN_FILENO, status, std::nullopt, encoding,
                        "Cannot read standard input");
    return input;
}

Input openInput(const CommandLine& command) {
    const bool standardInput = command.inputFile ? *command.inputFile == "-"
                                                 : ::isatty(STDIN_FILENO) != 1;
    if (standardInput) return openStandardInput(command.encoding);
    if (!command.inputFile) return {"sample text", nullptr, nullptr, std::nullopt, 0};
    return openInputFile(*command.inputFile, command.encoding);
}

/// Fails, before anything is read, when standard output is closed or not open for writing:
/// the report would otherwise go nowhere, or into whatever the process opened next.
void checkStandardOutput() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) throw WriteError(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) throw WriteError(EBADF);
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
    checkStandardOutput();
    const AbbreviationsInUse abbreviations = readAbbreviations(command);
    std::string out;
    for (std::int32_t k = 0; k < abbreviations.list.Count(); ++k) {
        AppendDisplayed(out, abbreviations.list[k], TabShown::AsItself);
        out.push_back('\n');
    }
    writeAll(STDOUT_FILENO, out);
    return ExitSuccess;
}

/// The notes of the reading that a user should hear of, on standard error.
void noteReplacedByte(const Input& input, std::uint64_t offset, bool chosenOnLookAhead) {
    std::string message = input.name + ": the byte at offset " + std::to_string(offset) +
                          " is not UTF-8";
    if (chosenOnLookAhead) {
        message += ", though UTF-8 was chosen on the " + std::to_string(LookAheadBytes >> 20) +
                   " MiB after the first byte that is not ASCII";
    }
    message += "; it and every other such byte are read as U+FFFD "
               "(--encoding=windows-1252 reads the text as Windows-1252)";
    writeMessage(message);
}

void noteTextEnd(const Input& input, std::uint64_t nulOffset, std::optional<std::uint64_t> rest) {
    std::string message = input.name + ": the text ends at the NUL byte at offset " +
                          std::to_string(nulOffset) + "; the rest ";
    if (rest) {
        message.append("(").append(std::to_string(*rest)).append(" bytes) is not parsed");
    } else {
        message.append("is not read");
    }
    writeMessage(message);
}

int writeReport(const CommandLine& command) {
    checkStandardOutput();
    const AbbreviationsInUse abbreviations =
        withMemoryMessage("Not enough memory to load the abbreviation list",
                          [&] { return readAbbreviations(command); });
    Input input = openInput(command);
    RenderOptions options;
    options.color = InfoOf(command.format).usesColor &&
                    UseColor(command.color, ::isatty(STDOUT_FILENO) == 1,
                             std::getenv("NO_COLOR"), std::getenv("TERM"));
    options.title = input.name;
    options.abbreviationSource = abbreviations.source;
    options.abbreviationCount = abbreviations.list.Count();
    const std::unique_ptr<Rendering> rendering = MakeRendering(command.format, options);
    ParallelReportOptions pieces;
    // JSON Lines and TSV write 20 and 6 bytes a byte of text: half-size pieces halve the output
    // held in flight at no cost in time.
    if (command.format == OutputFormat::JsonLines || command.format == OutputFormat::Tsv) {
        pieces.pieceBytes /= 2;
    }
    pieces.replacedByte = [&](std::uint64_t offset) {
        noteReplacedByte(input, offset, input.stream && input.stream->ChoseOnLookAhead());
    };
    const OutputSink sink = [](std::string_view piece) { writeAll(STDOUT_FILENO, piece); };
    try {
        withMemoryMessage("Not enough memory to write the report", [&] {
            if (input.regular) {
                const FileRendering read = WriteFileRendering(*input.regular, abbreviations.list,
                                                              *rendering, sink, pieces);
                if (read.nulOffset) {
                    noteTextEnd(input, *read.nulOffset,
                                input.regular->end - input.regular->begin - *read.nulOffset);
                }
            } else if (input.stream) {
                WriteStreamedRendering(*input.stream, abbreviations.list, *rendering, sink, pieces);
                if (const std::optional<std::uint64_t> nul = input.stream->NulOffset()) {
                    noteTextEnd(input, *nul,
                                input.bytes > 0 ? std::optional(input.bytes - *nul) : std::nullopt);
                }
            } else {
                WriteParallelRendering(SampleText(), abbreviations.list, *rendering, {}, sink,
                                       pieces);
            }
        });
    } catch (const TextTooLongError& error) {
        throw std::runtime_error("Cannot parse " + DisplayText(input.name) + ": " + error.what());
    } catch (const FileChangedError&) {
        throw std::runtime_error(DisplayText(input.name) + " changed while it was read");
    }
    return ExitSuccess;
}

/// The text of an input read to its end; the sample text as it is.
WholeText readWhole(Input& input) {
    return withMemoryMessage("Not enough memory to read the text", [&] {
        if (input.regular) return ReadWholeText(*input.regular, input.name);
        if (!input.stream) return WholeText{std::string(SampleText()), {}};
        return ReadWholeText(*input.stream, input.bytes);
    });
}

/// --suggest-abbreviations and --compare: over the whole text, read as the report reads it.
int writeTuning(const CommandLine& command) {
    checkStandardOutput();
    const AbbreviationsInUse abbreviations =
        withMemoryMessage("Not enough memory to load the abbreviation list",
                          [&] { return readAbbreviations(command); });
    Input input = openInput(command);
    if (command.action == CommandLine::Action::SuggestAbbreviations) {
        writeAll(STDOUT_FILENO, withMemoryMessage("Not enough memory to make the suggestions", [&] {
                     if (input.regular) {
                         return SuggestionsOutput(*input.regular, input.name, abbreviations.list,
                                                  command.minCount);
                     }
                     return input.stream ? SuggestionsOutput(*input.stream, input.bytes,
                                                             abbreviations.list, command.minCount)
                                         : SuggestionsOutput(SampleText(), abbreviations.list,
                                                             command.minCount);
                 }));
        return ExitSuccess;
    }
    Input gold = *command.goldFile == "-" ? openStandardInput(command.encoding)
                                          : openInputFile(*command.goldFile, command.encoding);
    // A regular file is read by the comparison itself, straight into the text it works on.
    auto compared = [](const Input& read) {
        return ComparedInput{read.stream.get(), read.regular ? &*read.regular : nullptr,
                             read.bytes, read.name};
    };
    writeAll(STDOUT_FILENO, withMemoryMessage("Not enough memory to compare", [&] {
                 if (input.stream || input.regular) {
                     return ComparisonOutput(compared(input), compared(gold), abbreviations.list);
                 }
                 return ComparisonOutput(readWhole(input), readWhole(gold).text,
                                         abbreviations.list, input.name, gold.name);
             }));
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
            case CommandLine::Action::SuggestAbbreviations:
            case CommandLine::Action::Compare:
                return writeTuning(command);
        }
    } catch (const FileOpenError& error) {
        // "Cannot open file PATH", and why when the system's error does not say it.
        writeMessage(error.reason().empty() ? std::string(error.what())
                                            : std::string(error.what()) + ": " + error.reason());
    } catch (const std::bad_alloc&) {
        writeMessage("Not enough memory to go on");
    } catch (const std::exception& error) {
        // "Cannot open file PATH: REASON", a failed read of standard input or a failed write:
        // the system's own text; or "Not enough memory to ...".
        writeMessage(error.what());
    }
    return ExitFileError;
}

}  // namespace clausemill
