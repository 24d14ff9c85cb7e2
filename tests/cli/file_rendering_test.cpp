// A regular file read by the threads in pieces: every format of it is the rendering of its
// whole text decoded at once, whatever the pieces' size and the threads, in every encoding,
// where a byte that is not UTF-8 turns up first or last; and a file that changes while it is
// read is an error, never a mixed report.

#include "cli/parallel_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/file_pieces.h"
#include "parsing/text_decoder.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;

/// Lines of words with what decides a file's encoding and where it ends: accents, a byte that
/// is not UTF-8 (early, late or not at all), a NUL, a byte-order mark, lone line breaks.
std::string randomFile(std::mt19937& random) {
    const std::vector<std::string_view> words = {"One", "two.", "e.g.", "U.S.", "Mr.",
                                                 "caf\xC3\xA9", "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                                 "x_1", "end!"};
    const std::vector<std::string_view> gaps = {" ", "  ", "\r\n", "\n", "\r", ", ", "\r\n\r\n"};
    std::string text = random() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    const int count = 20 + static_cast<int>(random() % 600);
    for (int k = 0; k < count; ++k) {
        text += words[random() % words.size()];
        text += gaps[random() % gaps.size()];
    }
    switch (random() % 6) {
    case 0: text.insert(random() % text.size(), "\xE9"); break;        // anywhere
    case 1: text += " \xE9t\xE9."; break;                             // at the very end
    case 2: text.insert(random() % text.size(), 1, '\0'); break;      // the text ends early
    case 3: text.insert(random() % text.size(), std::string("\0\xE9", 2)); break;  // not text
    default: break;
    }
    return text;
}

class FileRenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clausemill-pieces-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        fs::remove_all(dir_);
    }

    /// The file of bytes, open, as the command line hands it on.
    FileToRead open(std::string_view bytes, TextEncoding encoding) {
        if (fd_ >= 0) ::close(fd_);
        path_ = dir_ / "input.txt";
        std::ofstream(path_, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
        return *RegularFileToRead(fd_, bytes.size(), encoding, "Cannot open file input.txt");
    }

    fs::path dir_;
    fs::path path_;
    int fd_ = -1;
};

struct Expected {
    std::string output;
    DecodedText decoded;
};

Expected renderedWhole(std::string_view bytes, TextEncoding encoding, OutputFormat format,
                       const AbbreviationList& list) {
    Expected expected;
    expected.decoded = DecodeText(bytes, {encoding, true});
    const std::unique_ptr<Rendering> rendering = MakeRendering(format, {});
    RenderText(expected.decoded.text, list, *rendering, expected.decoded.widenedBreaks,
               [&](std::string_view piece) { expected.output += piece; });
    return expected;
}

TEST_F(FileRenderingTest, EveryFormatIsTheWholeTextsRendering) {
    std::mt19937 random(11);
    const AbbreviationList list = BuiltInAbbreviations();
    const TextEncoding encodings[] = {TextEncoding::Auto, TextEncoding::Auto, TextEncoding::Auto,
                                      TextEncoding::Utf8, TextEncoding::Windows1252};
    for (int round = 0; round < 120; ++round) {
        const std::string bytes = randomFile(random);
        const TextEncoding encoding = encodings[random() % std::size(encodings)];
        const auto format = static_cast<OutputFormat>(random() % OutputFormatNames.size());
        const Expected expected = renderedWhole(bytes, encoding, format, list);
        ParallelReportOptions options;
        options.pieceBytes = 1 + random() % 97;
        options.threads = 1 + static_cast<unsigned>(random() % 3);  // one: on this thread
        options.smallInput = round % 10 == 0 ? SIZE_MAX : 0;  // now and then read whole
        std::optional<std::uint64_t> replaced;
        int told = 0;
        options.replacedByte = [&](std::uint64_t offset) {
            replaced = offset;
            ++told;
        };
        SCOPED_TRACE(testing::Message() << "round " << round << ", pieces " << options.pieceBytes
                                        << ", threads " << options.threads << ", format "
                                        << OutputFormatNames[static_cast<std::size_t>(format)]
                                        << ", input " << testing::PrintToString(bytes));
        const std::unique_ptr<Rendering> rendering = MakeRendering(format, {});
        std::string output;
        const FileRendering read =
            WriteFileRendering(open(bytes, encoding), list, *rendering,
                               [&](std::string_view piece) { output += piece; }, options);
        EXPECT_TRUE(output == expected.output);
        EXPECT_EQ(read.nulOffset, expected.decoded.nulOffset);
        EXPECT_EQ(replaced, expected.decoded.firstReplaced);
        EXPECT_LE(told, 1);
    }
}

// The file changes after a piece was read: the output stops before anything read since, and
// the run fails. Changed before the first piece is written, it writes nothing at all.
TEST_F(FileRenderingTest, FileChangedWhileReadIsAnErrorAndNeverAMixedReport) {
    const AbbreviationList list = BuiltInAbbreviations();
    std::string bytes;
    for (int line = 0; line < 400; ++line) bytes += "Line " + std::to_string(line) + " ends here.\n";
    const Expected expected = renderedWhole(bytes, TextEncoding::Auto, OutputFormat::Report, list);
    struct Row {
        const char* name;
        std::size_t piece;  // changed once this piece is read
        bool sameSize;      // rewritten in place with another time, or grown
    };
    const Row rows[] = {{"grown_after_the_first_piece", 0, false},
                        {"rewritten_after_the_first_piece", 0, true},
                        {"grown_later", 40, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileToRead file = open(bytes, TextEncoding::Auto);
        ParallelReportOptions options;
        options.pieceBytes = 64;
        options.threads = 3;
        options.smallInput = 0;
        const fs::path path = path_;
        options.pieceRead = [&](std::size_t piece) {
            if (piece != row.piece) return;
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (row.sameSize) {
                ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
                const timespec later[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
                ::futimens(fd, later);
            } else {
                ASSERT_EQ(::pwrite(fd, "more", 4, static_cast<off_t>(bytes.size())), 4);
            }
            ::close(fd);
        };
        const std::unique_ptr<Rendering> rendering = MakeRendering(OutputFormat::Report, {});
        std::string output;
        EXPECT_THROW(WriteFileRendering(file, list, *rendering,
                                        [&](std::string_view piece) { output += piece; }, options),
                     FileChangedError);
        if (row.piece == 0) {
            EXPECT_EQ(output, "");
        } else {
            EXPECT_LT(output.size(), expected.output.size());
            EXPECT_TRUE(expected.output.starts_with(output));
        }
    }
}

}  // namespace
}  // namespace clausemill
