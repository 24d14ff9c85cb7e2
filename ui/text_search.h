#pragma once
// Finding a needle in UTF-8 text, as the find bar looks through the report: fast enough to
// step through a book's report between two key presses. Matching with case ignored folds
// both sides by Unicode's simple case folding, as Qt's own text search does in the input
// pane, so the two panes agree on what matches.

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {

class TextSearch {
public:
    struct Match {
        std::size_t start = 0;
        std::size_t length = 0;  // bytes; with case ignored, may differ from the needle's
        friend bool operator==(Match, Match) = default;
    };

    /// Finds nothing.
    TextSearch() = default;
    TextSearch(const QString& needle, bool matchCase);

    bool isEmpty() const { return needle_.isEmpty(); }
    const QString& needle() const { return needle_; }
    bool matchCase() const { return matchCase_; }

    /// The first match that starts at or after from and before until.
    std::optional<Match> findForward(std::string_view text, std::size_t from,
                                     std::size_t until = std::string_view::npos) const;
    /// The last match that starts before `before` and not before notBefore.
    std::optional<Match> findBackward(std::string_view text, std::size_t before,
                                      std::size_t notBefore = 0) const;

private:
    std::optional<std::size_t> matchLengthAt(std::string_view text, std::size_t at) const;
    std::size_t nextCandidate(std::string_view text, std::size_t from, std::size_t end) const;

    QString needle_;
    bool matchCase_ = true;
    std::string utf8_;
    std::vector<char32_t> folded_;
    // With case ignored: the first bytes of every character that folds as the needle's first.
    std::array<bool, 256> isLead_{};
    std::vector<unsigned char> leads_;
};

/// The matches of a search counted as the find bar steps through them, without overlaps, and
/// a piece at a time, so a book's report is counted between key presses rather than in one
/// pause. It keeps a count per block of text, not every match: a needle found millions of
/// times costs a few kilobytes.
class MatchTally {
public:
    /// The first match that starts at or after from and before until.
    using FindFirst =
        std::function<std::optional<TextSearch::Match>(std::size_t from, std::size_t until)>;

    /// Nothing counted, and nothing to count.
    MatchTally() = default;
    /// Counts the matches find finds in a text of length positions.
    MatchTally(FindFirst find, std::size_t length);

    /// Counts on for about budget positions of the text (at least one block); returns
    /// whether the count is complete.
    bool advance(std::size_t budget);
    bool complete() const { return counted_ >= length_; }
    /// The matches, once complete.
    std::size_t total() const { return total_; }
    /// The place (from 1) of the match that starts at start among the matches counted: one
    /// more than the matches that start before it. Once complete, or start lies counted.
    std::size_t ordinalOf(std::size_t start) const;

    /// Positions in a block: one block's count is redone to place a match.
    static constexpr std::size_t BlockLength = 64 * 1024;

private:
    FindFirst find_;
    std::size_t length_ = 0;
    std::size_t counted_ = 0;    // the text before this is counted
    std::size_t nextFree_ = 0;   // where the next match may start: the end of the last one
    std::size_t total_ = 0;
    struct Block {
        std::size_t before;  // matches that start before the block
        std::size_t from;    // where the first match in it may start
    };
    std::vector<Block> blocks_;
};

}  // namespace clausemill
