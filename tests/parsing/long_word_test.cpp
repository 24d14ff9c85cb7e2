// Words far longer than any real one, made of one letter repeated: the resolver must find the
// word's start without trying every position in it (that took hours for a 4 MiB word).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"

namespace clausemill {
namespace {

struct Step {
    std::string word;
    std::string delims;
    bool eos = false;
    std::int32_t p = 0;
};

Step next(const AbbreviationList& list, std::string_view text, std::int32_t& p) {
    Step step;
    bool eop = false;
    EXPECT_TRUE(GetNextResolvedWord(list, text, p, step.word, step.delims, step.eos, eop));
    step.p = p;
    return step;
}

TEST(LongWordTest, LongRepeatedLetterBeforeAPeriodKeepsItsSentenceEnd) {
    const AbbreviationList list = BuiltInAbbreviations();
    const std::string word(std::size_t{4} << 20, 'e');  // 'e' begins three entries
    const std::string text = word + ". " + word + ".\r\nnext";
    std::int32_t p = 1;
    const Step first = next(list, text, p);
    EXPECT_EQ(first.word.size(), word.size());
    EXPECT_EQ(first.delims, ". ");
    EXPECT_TRUE(first.eos);
    const Step second = next(list, text, p);
    EXPECT_EQ(second.word.size(), word.size());
    EXPECT_EQ(second.delims, ".");
    EXPECT_TRUE(second.eos);
    EXPECT_EQ(next(list, text, p).word, "next");
}

TEST(LongWordTest, LongEntryIsMatchedFromTheLongWordsStart) {
    const std::string word(std::size_t{1} << 20, 'a');
    AbbreviationList list;
    list.Append(word + ".");
    list.Append("a.");
    list.Sort();
    const std::string text = "x " + word + ". y";
    std::int32_t p = 1;
    EXPECT_EQ(next(list, text, p).word, "x");
    const Step abbreviation = next(list, text, p);
    EXPECT_EQ(abbreviation.word, word + ".");
    EXPECT_EQ(abbreviation.delims, " ");
    EXPECT_FALSE(abbreviation.eos);
    EXPECT_EQ(abbreviation.p, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(next(list, text, p).word, "y");
}

}  // namespace
}  // namespace clausemill
