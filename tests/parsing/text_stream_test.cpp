// An input read a stretch at a time gives the text the one decoder makes of it whole: from
// memory and from a pipe, whatever the block sizes, and from a file cut into pieces of any
// size; the pipe's bounded look-ahead differs only where the issue allows it to.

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

#include "parsing/file_pieces.h"
#include "parsing/text_decoder.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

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
    DecodedText decoded = DecodeText(bytes, {TextEncoding::Auto, true});
    return {std::move(decoded.text), std::move(decoded.widenedBreaks)};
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

/// The input through a pipe, written by another thread a few bytes at a time.
Text readThroughPipe(std::string_view input, TextStreamOptions options,
                     TextStream** seen = nullptr, std::unique_ptr<TextStream>* keep = nullptr) {
    // The writer meets a closed pipe when the text ends at a NUL: a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    std::thread writer([input, fd = ends[1]] {
        std::string_view rest = input;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd, rest.data(), std::min<std::size_t>(rest.size(), 7));
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fd);
    });
    std::unique_ptr<TextStream> piped = TextStream::OpenDescriptor(ends[0], "pipe", options);
    Text text = readAll(*piped);
    // A text that ends at a NUL leaves the writer blocked on a full pipe; closing the reading
    // end lets it go.
    ::close(ends[0]);
    writer.join();
    if (seen) *seen = piped.get();
    if (keep) *keep = std::move(piped);
    return text;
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

    /// The file's text as the threads read it: pieces of pieceBytes, each decoded in the
    /// encoding their verdicts settle together (all UTF-8 up to the text's end, else
    /// Windows-1252), joined. Checks the pieces cover the text exactly.
    Text readInPieces(std::string_view input, std::size_t pieceBytes) {
        const fs::path path = write(input);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::array<bool, 256> cuts{};
        cuts['\r'] = cuts['\n'] = cuts[' '] = cuts['\0'] = true;
        const std::size_t mark = ByteOrderMarkOf(input).length;
        const FilePieces pieces(fd, 0, input.size(), mark, cuts, pieceBytes, 1 << 20, "file");
        std::vector<std::string> buffers(pieces.Count());
        std::vector<FilePieces::Piece> read;
        std::string joined;
        bool utf8 = true;
        std::uint64_t expectedFrom = mark;
        for (std::size_t k = 0; k < pieces.Count(); ++k) {
            const FilePieces::Piece piece = pieces.Read(k, buffers[k]);
            if (piece.from == piece.to && k > 0) continue;  // empty: the next piece starts here too
            EXPECT_EQ(piece.from, expectedFrom) << "piece " << k;
            expectedFrom = piece.to;
            joined += piece.bytes;
            read.push_back(piece);
            utf8 = utf8 && piece.verdict != Utf8Verdict::Invalid;
            if (piece.endsText) break;
        }
        ::close(fd);
        const std::string_view body = input.substr(mark);
        EXPECT_EQ(joined, body.substr(0, std::min(body.find('\0'), body.size())));
        Text text;
        std::string scratch;
        std::vector<std::int64_t> widened;
        std::optional<std::uint64_t> replaced;
        for (const FilePieces::Piece& piece : read) {
            const std::string_view decoded = FilePieces::Decode(
                piece, utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252, scratch, widened,
                replaced);
            EXPECT_EQ(replaced, std::nullopt);
            for (const std::int64_t at : widened) {
                text.widened.push_back(static_cast<std::int64_t>(text.text.size()) + at);
            }
            text.text += decoded;
        }
        return text;
    }

    fs::path dir_;
    int files_ = 0;
};

TEST_F(TextStreamTest, GivesTheWholeInputsTextFromMemoryFilesAndPipes) {
    std::mt19937 random(3);
    for (int round = 0; round < 400; ++round) {
        const std::string input = randomInput(random);
        const Text expected = wholeInput(input);
        const std::size_t block = 1 + random() % 37;
        const std::size_t pieceBytes = 1 + random() % 29;
        SCOPED_TRACE(testing::Message() << "round " << round << ", block " << block << ", pieces "
                                        << pieceBytes << ", input " << testing::PrintToString(input));

        auto memory = TextStream::FromBytes(input, {.blockBytes = block});
        EXPECT_EQ(readAll(*memory), expected);

        // A look-ahead longer than the input: the pipe's choice is the whole input's.
        EXPECT_EQ(readThroughPipe(input, {.lookAheadBytes = input.size() + 1, .blockBytes = block}),
                  expected);

        // UTF-16 files are read as streams; the pieces are for the byte encodings.
        const TextEncoding mark = ByteOrderMarkOf(input).encoding;
        if (mark != TextEncoding::Utf16LittleEndian && mark != TextEncoding::Utf16BigEndian) {
            EXPECT_EQ(readInPieces(input, pieceBytes), expected);
        }
    }
}

// The pipe's look-ahead: a byte that is not UTF-8 within it chooses Windows-1252 as the whole
// input does; only one beyond it is read as U+FFFD, told by its offset.
TEST_F(TextStreamTest, LookAheadChoosesAsTheWholeInputUnlessContradictedLater) {
    struct Row {
        std::string_view name;
        std::string input;
        bool asWhole;                                // the pipe gives the whole input's text
        std::optional<std::uint64_t> firstReplaced;  // else
    };
    const std::string far(20, 'x');
    const Row rows[] = {
        {"ascii_only", "plain text " + far, true, std::nullopt},
        {"utf8_throughout", "caf\xC3\xA9 " + far + " na\xC3\xAFve", true, std::nullopt},
        {"bad_byte_within_look_ahead", "caf\xC3\xA9 \xE9t\xE9", true, std::nullopt},
        {"bad_byte_right_at_first_non_ascii", "abc \xE9 " + far, true, std::nullopt},
        {"cut_short_at_the_end", "caf\xC3\xA9 \xC3", true, std::nullopt},
        {"nul_within_look_ahead_after_bad", "\xC3\xA9\xE9\0" + far, true, std::nullopt},
        {"bad_byte_after_the_nul_is_not_text", "\xC3\xA9 ok\0\xE9" + far, true, std::nullopt},
        {"bad_byte_beyond_look_ahead", "ab \xC3\xA9 " + far + " \xE9 end", false, 27},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Text whole = wholeInput(row.input);
        // Small blocks through a pipe, and one block past the look-ahead's end from a
        // descriptor of a file: the look-ahead is its length whatever the reads.
        std::unique_ptr<TextStream> piped;
        const Text fromPipe = readThroughPipe(row.input, {.lookAheadBytes = 8, .blockBytes = 5},
                                              nullptr, &piped);
        const int fd = ::open(write(row.input).c_str(), O_RDONLY | O_CLOEXEC);
        const std::unique_ptr<TextStream> read =
            TextStream::OpenDescriptor(fd, "file", {.lookAheadBytes = 8, .blockBytes = 64});
        const Text fromDescriptor = readAll(*read);
        ::close(fd);
        for (TextStream* stream : {piped.get(), read.get()}) {
            const Text& text = stream == piped.get() ? fromPipe : fromDescriptor;
            EXPECT_EQ(stream->FirstReplaced(), row.firstReplaced);
            if (row.asWhole) {
                EXPECT_EQ(text, whole);
                continue;
            }
            EXPECT_TRUE(stream->ChoseOnLookAhead());
            // UTF-8 throughout, the late byte as U+FFFD.
            std::string expected = row.input;
            expected.replace(*row.firstReplaced, 1, "\xEF\xBF\xBD");
            EXPECT_EQ(text.text, expected);
            EXPECT_NE(text, whole);
        }
    }
}

// A chosen encoding on a pipe: no look-ahead, nothing held.
TEST_F(TextStreamTest, ChosenEncodingOnAPipe) {
    const std::string input = "\xC3\xA9t\xE9\r\nnext";
    const Text utf8 = readThroughPipe(input, {.encoding = TextEncoding::Utf8, .blockBytes = 3});
    EXPECT_EQ(utf8.text, "\xC3\xA9t\xEF\xBF\xBD\r\nnext");
    const Text latin = readThroughPipe(input, {.encoding = TextEncoding::Windows1252, .blockBytes = 2});
    EXPECT_EQ(latin.text, DecodeText(input, {TextEncoding::Windows1252, true}).text);
}

// The ends of the surrogate ranges, where a bound one off goes wrong, in both byte orders and
// split at every place a block can end.
TEST_F(TextStreamTest, DecodesTheEndsOfTheSurrogateRangesAsTheWholeInputDoes) {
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
            auto stream = TextStream::FromBytes(std::string(input), {.blockBytes = block});
            EXPECT_EQ(readAll(*stream), wholeInput(input));
            EXPECT_EQ(readThroughPipe(input, {.blockBytes = block}), wholeInput(input));
        }
    }
}

// The text ends at the first NUL: an endless input of zeros is an empty text at once, and the
// stream tells where it ended.
TEST_F(TextStreamTest, StopsReadingAtTheFirstNul) {
    const int zero = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    auto endless = TextStream::OpenDescriptor(zero, "/dev/zero");
    EXPECT_EQ(readAll(*endless), Text{});
    EXPECT_EQ(endless->NulOffset(), 0u);
    ::close(zero);

    std::unique_ptr<TextStream> stream;
    readThroughPipe("Hi.\r\n\0more"sv, {.blockBytes = 2}, nullptr, &stream);
    EXPECT_EQ(stream->NulOffset(), 5u);
}

}  // namespace
}  // namespace clausemill
