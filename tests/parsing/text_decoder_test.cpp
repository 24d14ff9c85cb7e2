// The one decoder: encodings chosen by the caller, where the text ends, and the same text
// whether the bytes come whole or split anywhere.

#include "parsing/text_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct ChosenCase {
    std::string_view name;
    TextEncoding encoding;
    std::string_view bytes;
    std::string expected;  // UTF-8, line breaks as they are
    std::optional<std::uint64_t> firstReplaced = std::nullopt;
    // Byte offset in the input, mark included, where the zero byte or zero UTF-16 unit that ends
    // the text begins: 4 for FF FE, one character, then the zero unit.
    std::optional<std::uint64_t> nulOffset = std::nullopt;
};
void PrintTo(const ChosenCase& row, std::ostream* out) { *out << row.name; }

// A std::string, so that rows can join it to literals with +. It has to stand before the table, as
// both are initialized at run time in the order they are defined.
const std::string R(kReplacement);

// In a\xE9z\x80\x80 the E9 asks for continuation bytes but z is none, so E9 alone is replaced at
// offset 1, z is kept and each stray 80 gets its own U+FFFD. In a\xC3\0b the NUL at 2 ends the
// text with C3 still unfinished, so C3 is replaced at 1.
const ChosenCase kChosenCases[] = {
    {"utf8_kept", TextEncoding::Utf8, "caf\xC3\xA9"sv, "caf\xC3\xA9"},
    {"utf8_each_bad_byte_replaced", TextEncoding::Utf8, "a\xE9z\x80\x80"sv, "a" + R + "z" + R + R, 1},
    {"utf8_overlong_is_two_bad_bytes", TextEncoding::Utf8, "\xC0\xAF."sv, R + R + ".", 0},
    {"utf8_cut_short_sequence_each_byte", TextEncoding::Utf8, "ab\xE2\x82"sv, "ab" + R + R, 2},
    {"utf8_broken_sequence_then_ascii", TextEncoding::Utf8, "\xE2\x82x"sv, R + R + "x", 0},
    {"utf8_own_mark_dropped", TextEncoding::Utf8, "\xEF\xBB\xBFok"sv, "ok"},
    {"utf8_sequence_cut_by_nul", TextEncoding::Utf8, "a\xC3\0b"sv, "a" + R, 1, 2},
    {"windows_1252_reads_utf8_bytes_one_by_one", TextEncoding::Windows1252, "\xC3\xA9"sv,
     "\xC3\x83\xC2\xA9"},
    {"windows_1252_keeps_a_utf8_mark", TextEncoding::Windows1252, "\xEF\xBB\xBF"sv,
     "\xC3\xAF\xC2\xBB\xC2\xBF"},
    {"utf16le_without_mark", TextEncoding::Utf16LittleEndian, "H\0i\0\xAC\x20"sv,
     "Hi\xE2\x82\xAC"},
    {"utf16le_own_mark_dropped", TextEncoding::Utf16LittleEndian, "\xFF\xFEH\0"sv, "H"},
    {"utf16be_other_mark_is_a_character", TextEncoding::Utf16BigEndian, "\xFF\xFE\0H"sv,
     "\xEF\xBF\xBEH"},
    {"utf16be_nul_unit_ends_text", TextEncoding::Utf16BigEndian, "\0H\0\0\0i"sv, "H", {}, 2},
    {"auto_nul_offset_counts_the_mark", TextEncoding::Auto, "\xEF\xBB\xBFok\0rest"sv, "ok", {}, 5},
    {"auto_utf16_nul_unit_offset", TextEncoding::Auto, "\xFF\xFEo\0\0\0k\0"sv, "o", {}, 4},
    {"auto_never_replaces", TextEncoding::Auto, "a\xE9"sv, "a\xC3\xA9"},
};

class ChosenEncoding : public ::testing::TestWithParam<ChosenCase> {};

// Whole, then split in two at every place, then a byte at a time: the same text, replaced
// bytes and end.
TEST_P(ChosenEncoding, DecodesTheSameWholeOrSplitAnywhere) {
    const ChosenCase& row = GetParam();
    const DecodedText whole = DecodeText(row.bytes, {row.encoding, false});
    EXPECT_EQ(whole.text, row.expected);
    EXPECT_EQ(whole.firstReplaced, row.firstReplaced);
    EXPECT_EQ(whole.nulOffset, row.nulOffset);
    EXPECT_EQ(DecodeText(std::string(row.bytes), {row.encoding, false}).text, row.expected);

    // The decoder is built from a settled encoding and fed the bytes after the mark. It gets the
    // mark's length so that its offsets still count from the input's start: in EF BB BF o k NUL
    // the NUL is at 2 of the body and must be told as 5.
    const TextReading reading = ChooseReading(row.bytes, row.encoding);
    const std::string_view body = row.bytes.substr(reading.markLength);
    // Cuts must ascend and stay within the body, since cut - from is unsigned. Stretches after the
    // one with the NUL are still fed and must add nothing to the text.
    auto decodeSplit = [&](const std::vector<std::size_t>& cuts) {
        TextDecoder decoder(reading.encoding, false, reading.markLength);
        std::string out;
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            decoder.Feed(body.substr(from, cut - from), out, nullptr);
            from = cut;
        }
        decoder.Feed(body.substr(from), out, nullptr);
        // A sequence left open by the last stretch can be judged cut short only here: ab\xE2\x82
        // gets its two replacements once no more bytes can come.
        decoder.Finish(out, nullptr);
        EXPECT_EQ(decoder.FirstReplaced(), row.encoding == TextEncoding::Auto ? std::nullopt
                                                                               : row.firstReplaced);
        EXPECT_EQ(decoder.NulOffset(), row.nulOffset);
        return out;
    };
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        EXPECT_EQ(decodeSplit({cut}), row.expected) << "split at " << cut;
        everyByte.push_back(cut);
    }
    EXPECT_EQ(decodeSplit(everyByte), row.expected);
}

INSTANTIATE_TEST_SUITE_P(TextDecoder, ChosenEncoding, ::testing::ValuesIn(kChosenCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The widened line breaks and a CR at the end of one stretch whose LF begins the next.
TEST(TextDecoder, LineBreaksAsCrLfAcrossStretches) {
    const std::string_view bytes = "a\rb\r\nc\n\rd\r"sv;
    const DecodedText whole = DecodeText(bytes, {TextEncoding::Auto, true});
    EXPECT_EQ(whole.text, "a\r\nb\r\nc\r\n\r\nd\r\n");
    // Offsets in the output where a lone CR or LF became CR LF. The break after b, at 4, was CR LF
    // already and is not listed.
    EXPECT_EQ(whole.widenedBreaks, (std::vector<std::int64_t>{1, 7, 9, 12}));
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        TextDecoder decoder(TextEncoding::Windows1252, true);
        std::string out;
        std::vector<std::int64_t> widened;
        // Both calls add to the same out and widened, so offsets count from the start of the whole
        // output. A cut at 4 parts a CR from its LF, which must complete that break and not start
        // another.
        decoder.Feed(bytes.substr(0, cut), out, &widened);
        decoder.Feed(bytes.substr(cut), out, &widened);
        decoder.Finish(out, &widened);
        EXPECT_EQ(out, whole.text) << "split at " << cut;
        EXPECT_EQ(widened, whole.widenedBreaks) << "split at " << cut;
    }
}

// The verdict of stretches fed one after the other is that of the whole, wherever they split
// a sequence.
TEST(TextDecoder, Utf8CheckAgreesWithTheWholeAcrossSplits) {
    // \xED\xA0\x80 is an encoded surrogate: its bytes are a lead and two continuations, and just
    // the pair ED A0 rules it out, so the check must remember the lead across a cut.
    const std::string_view inputs[] = {"plain"sv, "caf\xC3\xA9"sv, "\xF0\x9F\x98\x80!"sv,
                                       "\xE2\x82"sv, "a\xE9 b"sv, "\xED\xA0\x80"sv,
                                       "\xF4\x8F\xBF\xBF"sv};
    for (const std::string_view input : inputs) {
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            Utf8Check check;
            check.Feed(input.substr(0, cut));
            check.Feed(input.substr(cut));
            EXPECT_EQ(check.Verdict(), Utf8VerdictOf(input)) << testing::PrintToString(input)
                                                             << " split at " << cut;
        }
    }
    // Fixed verdicts, as the comparison above would also hold if both sides were wrong in the same
    // way.
    EXPECT_EQ(Utf8VerdictOf("abc"), Utf8Verdict::Ascii);
    EXPECT_EQ(Utf8VerdictOf("\xC3\xA9"), Utf8Verdict::Utf8);
    EXPECT_EQ(Utf8VerdictOf("\xC3"), Utf8Verdict::Invalid);
}

TEST(TextDecoder, EncodingNamesAsTheCommandLineTakesThem) {
    EXPECT_EQ(TextEncodingNamed("utf-8"), TextEncoding::Utf8);
    EXPECT_EQ(TextEncodingNamed("windows-1252"), TextEncoding::Windows1252);
    EXPECT_EQ(TextEncodingNamed("utf-16be"), TextEncoding::Utf16BigEndian);
    EXPECT_EQ(TextEncodingNamed("UTF-8"), std::nullopt);
}

}  // namespace
}  // namespace clausemill
