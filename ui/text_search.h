#pragma once
// Finding a needle in UTF-8 text, as the find bar looks through the report: fast enough to
// step through a book's report between two key presses. Matching with case ignored folds
// both sides by Unicode's simple case folding, as Qt's own text search does in the input
// pane, so the two panes agree on what matches.

#include <QString>
#include <array>
#include <cstddef>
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

}  // namespace clausemill
