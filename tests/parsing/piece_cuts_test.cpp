#include "parsing/piece_cuts.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"

namespace clausemill {
namespace {

AbbreviationList listOf(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    list.Sort();
    return list;
}

// The rule read plainly: the first word byte at or after from that follows a run holding a cut
// byte at or after from.
std::size_t plainCut(std::string_view text, std::size_t from, const PieceCuts& cuts) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (!cuts.CutBytes()[static_cast<unsigned char>(text[at])]) continue;
        while (at < text.size() && !isWordByte(text[at])) ++at;
        return at < text.size() ? at : std::string_view::npos;
    }
    return std::string_view::npos;
}

// The stretches of text as a reader that hands the cutter what it has read so far, in steps.
template <typename Cutter>
std::vector<TextStretch> cutAsRead(Cutter cutter, std::string_view text, std::mt19937& random) {
    std::vector<TextStretch> stretches;
    std::size_t read = 0;
    while (true) {
        read = std::min(text.size(), read + 1 + random() % 9);
        const bool ended = read == text.size();
        while (const std::optional<TextStretch> stretch = cutter.Next(text.substr(0, read), ended)) {
            stretches.push_back(*stretch);
        }
        if (ended) return stretches;
    }
}

// Random texts of the bytes that matter (word bytes, cut bytes, bytes in entries, long runs):
// the cuts of a text handed over as it is read are those of the whole text, and each is the
// plain rule's first cut after its least length.
TEST(PieceCuts, ATextCutAsItIsReadIsCutAsAWhole) {
    std::mt19937 random(7);
    const std::vector<std::string> parts = {"a", "bc", " ", ".", ". ", "\r\n", "\n", "\xc3\xa9",
                                            "e.g.", "et al.", std::string(40, ' '),
                                            std::string(40, 'w'), "\t"};
    const std::vector<AbbreviationList> lists = {BuiltInAbbreviations(), listOf({}),
                                                 listOf({"et al.", "e.g.", "a\tb."})};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int k = static_cast<int>(random() % 50); k > 0; --k) text += parts[random() % parts.size()];
        const AbbreviationList& list = lists[random() % lists.size()];
        const std::size_t pieceBytes = 1 + random() % 30;
        SCOPED_TRACE(testing::Message() << "round " << round << ", pieces of " << pieceBytes
                                        << ", text " << testing::PrintToString(text));

        const std::vector<TextStretch> whole = TextCuts(list, pieceBytes).All(text);
        EXPECT_EQ(cutAsRead(TextCuts(list, pieceBytes), text, random), whole);

        const PieceCuts rule(list, PieceCuts::Periods::InEveryEntry);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(whole.front().from, 0);
        EXPECT_EQ(whole.back().to, static_cast<std::int64_t>(text.size()));
        for (std::size_t k = 0; k < whole.size(); ++k) {
            const auto from = static_cast<std::size_t>(whole[k].from);
            const std::size_t cut = plainCut(text, from + pieceBytes, rule);
            EXPECT_EQ(static_cast<std::size_t>(whole[k].to),
                      cut == std::string_view::npos ? text.size() : cut);
            if (k > 0) {
                EXPECT_EQ(whole[k].from, whole[k - 1].to);
            }
        }
    }
}

// A stretch with no cut, or a run after its cut byte with no word after it, read a byte at a
// time: each search goes on where the one before stopped. Searched again from the stretch's
// start every time, these two mebibytes would take the cutter some minutes.
TEST(PieceCuts, ALongStretchWithoutACutIsSearchedOnce) {
    const std::string noCut(std::size_t{1} << 20, 'a');
    const std::string longRun = "a\n" + std::string(std::size_t{1} << 20, ' ') + "b";
    for (const std::string& text : {noCut, longRun}) {
        TextCuts cuts(BuiltInAbbreviations(), 1);
        std::vector<TextStretch> stretches;
        for (std::size_t read = 1; read <= text.size(); ++read) {
            const std::string_view seen(text.data(), read);
            while (const std::optional<TextStretch> stretch = cuts.Next(seen, read == text.size())) {
                stretches.push_back(*stretch);
            }
        }
        EXPECT_EQ(stretches, TextCuts(BuiltInAbbreviations(), 1).All(text)) << text.substr(0, 3);
    }
}

}  // namespace
}  // namespace clausemill
