// Reading a text a stretch at a time gives the text the whole-input reading gives: the same
// decoding (decided by the whole input), the same CR LF line breaks and the same widened
// breaks, from memory, from a file and from a pipe, whatever the block sizes.

#include "parsing/text_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "parsing/text_file.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;

struct Text {
    std::string text;
    std::vector<std::int64_t> widened;
    friend bool operator==(const Text&, const Text&) = default;
};

void PrintTo(const Text& t, std::ostream* os) {
    *os << t.text.size() << " bytes:";
    for (const char c : t.text) *os << ' ' << std::hex << static_cast<int>(static_cast<unsigned char>(c));
    *os << std::dec << " widened";
    for (const std::int64_t at : t.widened) *os << ' ' << at;
}

Text wholeInput(std::string_view bytes) {
    const std::string decoded = DecodeTextBytes(bytes);
    return {NormalizeLineBreaks(decoded), WidenedLineBreaks(decoded)};
}

Text readAll(TextStream& stream) {
    Text all;
    std::string stretch;
    while (true) {
        stretch.clear();
        if (!stream.Read(stretch, all.widened)) break;
        EXPECT_FALSE(stretch.empty());
        all.text += stretch;
    }
    return all;
}

// Inputs made of what decides and what splits: byte-order marks, CR and LF in every order,
// NULs, UTF-8 sequences (some broken), Windows-1252 bytes, UTF-16 surrogates.
std::string randomInput(std::mt19937& random) {
    const std::vector<std::string> pieces = {
        "a", "Word ", ".", "\r", "\n", "\r\n", "\n\r", std::string(1, '\0'), "\xc3\xa9",
        "\xe2\x80\x94", "\xf0\x9f\x98\x80", "\x80", "\xe9", "\xc3", "\xe2\x80", "\x9d",
        "\xed\xa0\x80", "\x3d\xd8\x00\xde", "\x00\xd8", "\x41\x00", std::string(40, 'x')};
    const std::vector<std::string> marks = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    std::string input = marks[random() % marks.size()];
    const int count = static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) input += pieces[random() % pieces.size()];
    if (random() % 3 == 0) input += input;  // long enough to span several blocks
    return input;
}

class TextStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clausemill-stream-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(std::string_view bytes) {
        const fs::path path = dir_ / ("input" + std::to_string(files_++));
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return path;
    }

    fs::path dir_;
    int files_ = 0;
};

TEST_F(TextStreamTest, GivesTheWholeInputsTextFromMemoryFilesAndPipes) {
    // The writer meets a closed pipe when the text ends at a NUL: a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::mt19937 random(3);
    for (int round = 0; round < 400; ++round) {
        const std::string input = randomInput(random);
        const Text expected = wholeInput(input);
        const std::size_t block = 1 + random() % 37;
        const std::size_t settle = 4 + random() % 29;
        SCOPED_TRACE(testing::Message() << "round " << round << ", block " << block << ", settle "
                                        << settle << ", input " << testing::PrintToString(input));

        auto memory = TextStream::FromBytes(input);
        memory->SetBlockBytes(block);
        EXPECT_EQ(readAll(*memory), expected);

        auto file = TextStream::OpenFile(write(input), settle);
        file->SetBlockBytes(block);
        EXPECT_EQ(readAll(*file), expected);

        // A pipe, written by another thread, longer than the settling block now and then, so
        // it is copied to a temporary file.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&input, fd = ends[1]] {
            std::string_view rest = input;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), std::min<std::size_t>(rest.size(), 7));
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
        {
            auto piped = TextStream::OpenDescriptor(ends[0], "pipe", settle);
            piped->SetBlockBytes(block);
            EXPECT_EQ(readAll(*piped), expected);
        }
        // A text that ends at a NUL leaves the writer blocked on a full pipe; closing the
        // reading end lets it go.
        ::close(ends[0]);
        writer.join();
    }
}

// The ends of the surrogate ranges, where a bound one off goes wrong, in both byte orders and
// split at every place a block can end.
TEST_F(TextStreamTest, DecodesTheEndsOfTheSurrogateRangesAsTheWholeInputDoes) {
    using namespace std::string_view_literals;
    constexpr std::string_view inputs[] = {
        "\xFF\xFE\x00\xD8\x00\xDC"sv,          // lowest pair: U+10000
        "\xFF\xFE\xFF\xDB\xFF\xDF"sv,          // highest pair: U+10FFFF
        "\xFE\xFF\xDB\xFF\xDF\xFF"sv,          // the same, big-endian
        "\xFF\xFE" "a\0\xFF\xDF" "b\0"sv,      // highest low surrogate alone
        "\xFF\xFE" "a\0\xFF\xDB" "b\0"sv,      // highest high surrogate alone
        "\xFE\xFF\xDB\xFF\0a"sv,                // the same, big-endian
        "\xFF\xFE\x00\xDC\x00\xD8"sv,          // low before high: two lone ones
    };
    for (const std::string_view input : inputs) {
        for (std::size_t block = 1; block <= 8; ++block) {
            SCOPED_TRACE(testing::Message() << "block " << block << ", input "
                                            << testing::PrintToString(std::string(input)));
            auto stream = TextStream::FromBytes(std::string(input));
            stream->SetBlockBytes(block);
            EXPECT_EQ(readAll(*stream), wholeInput(input));
        }
    }
}

// The text ends at the first NUL: an endless or huge input of zeros is an empty text at once.
TEST_F(TextStreamTest, StopsReadingAtTheFirstNul) {
    const int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    auto endless = TextStream::OpenDescriptor(zero, "/dev/zero");
    EXPECT_EQ(readAll(*endless), Text{});
    ::close(zero);

    const fs::path sparse = write("Hello.\r\n");
    std::error_code error;
    fs::resize_file(sparse, std::uintmax_t{64} << 30, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    auto huge = TextStream::OpenFile(sparse);
    EXPECT_EQ(readAll(*huge).text, "Hello.\r\n");
}

TEST_F(TextStreamTest, RefusesWhatIsNoRegularFile) {
    EXPECT_THROW(TextStream::OpenFile(dir_), FileOpenError);
    EXPECT_THROW(TextStream::OpenFile(dir_ / "missing"), FileOpenError);
}

}  // namespace
}  // namespace clausemill
