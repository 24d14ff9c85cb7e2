// The tuning's reading: a text is worked on piece by piece while the rest is read into one
// buffer, which the workers read as it grows.

#include "cli/tuning_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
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

}  // namespace
}  // namespace clausemill
