// The tuning's reading: a text is worked on piece by piece while the rest is read into one
// buffer, which the workers read as it grows; a regular file's text is that of the one decoder
// over the whole file, whatever falls where its blocks meet.

#include "cli/tuning_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/parallel_report.h"
#include "parsing/abbreviation_list.h"
#include "parsing/file_pieces.h"
#include "parsing/text_decoder.h"
#include "parsing/text_stream.h"

namespace clausemill {
namespace {

/// A stream whose every read appends a stretch of the given size, whatever the reader of the
/// system makes of a read today.
class StretchesOf final : public TextStream {
public:
    StretchesOf(std::string text, std::size_t stretch)
        : TextStream(stretch), text_(std::move(text)), stretch_(stretch) {}

    bool Read(std::string& text, std::vector<std::int64_t>&) override {
        if (at_ == text_.size()) return false;
        const std::size_t size = std::min(stretch_, text_.size() - at_);
        text.append(text_, at_, size);
        at_ += size;
        return true;
    }

private:
    std::string text_;
    std::size_t stretch_;
    std::size_t at_ = 0;
};

// A text that outgrows the room its expected size reserved (a file that grew while read), read
// 16 MiB at a time: the room left before the second read (14 MiB, with the bound the reading
// once assumed) is less than that read appends. The buffer must not move under the pieces
// still being worked on (the sanitizer build saw it freed under them), and the output is that
// of the text read first.
TEST(TuningCommand, AReadOfAnySizeNeverMovesTheTextUnderItsPieces) {
    // Long words, so that 33 MiB are few of them (the sanitizer build is slow per word).
    const std::string line = "See Fig. 2 of the approx. " + std::string(500, 'x') + " figures.\r\n";
    std::string text;
    while (text.size() < (std::size_t{33} << 20)) text += line;
    const AbbreviationList list = BuiltInAbbreviations();
    const std::string expected = SuggestionsOutput(text, list, 2);
    StretchesOf stream(text, std::size_t{16} << 20);
    EXPECT_EQ(SuggestionsOutput(stream, std::size_t{6} << 20, list, 2), expected);
}

/// A file of bytes, open, as the command line hands a regular file on.
class OpenedFile {
public:
    OpenedFile(std::string_view bytes, TextEncoding encoding) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "clausemill-tuning-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const std::filesystem::path path = dir_ / "input.txt";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        file = *RegularFileToRead(fd_, bytes.size(), encoding, "Cannot read input.txt");
    }
    ~OpenedFile() {
        ::close(fd_);
        std::filesystem::remove_all(dir_);
    }
    FileToRead file;

private:
    std::filesystem::path dir_;
    int fd_ = -1;
};

// The file is read a few MiB at a time straight into the text and kept there where it needs
// no change; what needs one (a lone line break, a NUL, bytes that are not UTF-8, early or only
// after UTF-8 was kept) must give the whole file's decoding all the same, also where a CR LF
// or a UTF-8 sequence spans two reads, and the suggestions of that text.
TEST(TuningCommand, ARegularFileReadsAsTheWholeFileDecodes) {
    const std::string line = "See Fig. 2 of the approx. figures, e.g. Jan. 5 by Mr. Smith.\r\n";
    const std::size_t block = std::size_t{4} << 20;  // the reads' size
    std::string filler;
    while (filler.size() < block + (std::size_t{64} << 10)) filler += line;
    // The filler's first bytes, then middle, so that middle begins at offset at, then the rest.
    auto with = [&](std::size_t at, std::string_view middle, std::string_view after = {}) {
        std::string text = filler.substr(0, at);
        text += middle;
        text += after.empty() ? std::string_view(filler).substr(0, std::size_t{64} << 10) : after;
        return text;
    };
    std::string lf = filler.substr(0, std::size_t{64} << 10);  // lines ending in a lone LF
    std::erase(lf, '\r');
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding = TextEncoding::Auto;
        bool suggest = false;  // the suggestions too (each way of reading once: slow with ASan)
    };
    const std::vector<Case> cases = {
        {"CR LF over two reads", with(block - 1, "\r\n"), TextEncoding::Auto, true},
        {"a UTF-8 sequence over two reads", with(block - 1, "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D")},
        {"three bytes over two reads", with(block - 2, "\xE2\x80\x9Cq\xE2\x80\x9D")},
        {"UTF-8 kept, then a byte that is not", with(1000, "caf\xC3\xA9", with(block, "\xE9t\xE9."))},
        {"UTF-8 kept, LF lines, then a byte that is not",
         with(1000, "caf\xC3\xA9", filler.substr(0, block) + lf + "\xE9t\xE9." + lf),
         TextEncoding::Auto, true},
        {"Windows-1252 from the first read", with(10, "\xE9t\xE9"), TextEncoding::Auto, true},
        {"lone LF after the first read", filler + lf, TextEncoding::Auto, true},
        {"a NUL, and after it what is not text", with(block + 7, std::string("\0\xE9", 2))},
        {"a mark, then UTF-8", "\xEF\xBB\xBF" + with(block + 3, "caf\xC3\xA9")},
        {"a lone CR at the very end", filler + "end.\r"},
        {"a short file", "Dr. Who met Mr. Smith.\nThe end"},
        {"UTF-8 chosen, with a byte that is not", with(block + 1, "\xE9t\xE9"), TextEncoding::Utf8},
        {"Windows-1252 chosen, for UTF-8", with(block - 1, "caf\xC3\xA9"), TextEncoding::Windows1252},
    };
    const AbbreviationList list = BuiltInAbbreviations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText expected = DecodeText(c.bytes, {c.encoding, true});
        OpenedFile opened(c.bytes, c.encoding);
        const WholeText whole = ReadWholeText(opened.file, "input.txt");
        EXPECT_TRUE(whole.text == expected.text);
        EXPECT_EQ(whole.widenedBreaks, expected.widenedBreaks);
        if (c.suggest) {
            EXPECT_EQ(SuggestionsOutput(opened.file, "input.txt", list, 2),
                      SuggestionsOutput(expected.text, list, 2));
        }
    }
}

// A file shorter than its size said is a file changed while it was read.
TEST(TuningCommand, AFileShorterThanItsSizeIsAnError) {
    OpenedFile opened("Too short.", TextEncoding::Auto);
    opened.file.end += 100;
    EXPECT_THROW(
        {
            try {
                ReadWholeText(opened.file, "input.txt");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "input.txt changed while it was read");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace clausemill
