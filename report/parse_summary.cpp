#include <algorithm>

#include "report/rendering.h"

namespace clausemill {

void ParseSummary::Add(std::span<const WordRecord> records) {
    const auto shortCount = static_cast<std::int64_t>(shortLengths_.size());
    for (const WordRecord& record : records) {
        if (record.sentence != last_.sentence || record.paragraph != last_.paragraph) {
            paragraphs_ += record.paragraph != last_.paragraph;
            ++sentences_;
            openLength_ = 0;
            last_ = {record.paragraph, record.sentence};
        }
        ++openLength_;
        if (record.eos) {
            if (openLength_ < shortCount) {
                ++shortLengths_[static_cast<std::size_t>(openLength_)];
            } else {
                ++longLengths_[openLength_];
            }
            openLength_ = 0;
        }
    }
    words_ += static_cast<std::int64_t>(records.size());
}

std::map<std::int64_t, std::int64_t> ParseSummary::SentenceLengths() const {
    std::map<std::int64_t, std::int64_t> lengths = longLengths_;
    for (std::size_t length = 1; length < shortLengths_.size(); ++length) {
        if (shortLengths_[length] > 0) {
            lengths[static_cast<std::int64_t>(length)] += shortLengths_[length];
        }
    }
    if (openLength_ > 0) ++lengths[openLength_];  // the text ends inside a sentence
    return lengths;
}

double ParseSummary::MeanWordsPerSentence() const {
    return sentences_ == 0 ? 0.0 : static_cast<double>(words_) / static_cast<double>(sentences_);
}

double ParseSummary::MedianWordsPerSentence() const {
    if (sentences_ == 0) return 0.0;
    const std::map<std::int64_t, std::int64_t> lengths = SentenceLengths();
    // The lengths at 0-based ranks (n - 1) / 2 and n / 2, the same one when n is odd.
    auto lengthAtRank = [&lengths](std::int64_t rank) {
        for (const auto& [length, count] : lengths) {
            if (rank < count) return length;
            rank -= count;
        }
        return lengths.rbegin()->first;
    };
    return (static_cast<double>(lengthAtRank((sentences_ - 1) / 2)) +
            static_cast<double>(lengthAtRank(sentences_ / 2))) /
           2.0;
}

std::int64_t ParseSummary::LongestSentence() const {
    const std::map<std::int64_t, std::int64_t> lengths = SentenceLengths();
    return lengths.empty() ? 0 : lengths.rbegin()->first;
}

}  // namespace clausemill
