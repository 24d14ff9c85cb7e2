/*
 * Tallies paragraphs, sentences, words and sentence lengths from word records, so that consecutive
 * pieces of a text can be counted apart and joined. Add takes records in text order, Merge appends
 * the summary of the text that comes next, and CarryOn renumbers the two ends that Merge compares.
 * The length tables hold ended sentences; one still open stays in openLength_ and joins them only
 * in the map that SentenceLengths builds for the median and the longest.
 */
#include <algorithm>

#include "report/rendering.h"

namespace clausemill {

// Short lengths index an array, longer ones a map whose entry goes when its count reaches zero, so
// the map's last key is a length that occurs, as LongestSentence needs.
void ParseSummary::countLength(std::int64_t length, std::int64_t by) {
    if (length < static_cast<std::int64_t>(shortLengths_.size())) {
        shortLengths_[static_cast<std::size_t>(length)] += by;
    } else if ((longLengths_[length] += by) == 0) {
        longLengths_.erase(length);
    }
}

void ParseSummary::Add(std::span<const WordRecord> records) {
    if (records.empty()) return;
    if (words_ == 0) first_ = {records.front().paragraph, records.front().sentence};
    for (const WordRecord& record : records) {
        if (record.sentence != last_.sentence || record.paragraph != last_.paragraph) {
            paragraphs_ += record.paragraph != last_.paragraph;
            ++sentences_;
            openLength_ = 0;
            last_ = {record.paragraph, record.sentence};
        }
        ++openLength_;
        if (record.eos) {
            countLength(openLength_, 1);
            if (sentences_ == 1 && !firstEnded_) {
                firstLength_ = openLength_;
                firstEnded_ = true;
            }
            openLength_ = 0;
        }
    }
    words_ += static_cast<std::int64_t>(records.size());
    // A first sentence still open keeps its length so far, which Merge needs when that sentence
    // began in an earlier piece.
    if (!firstEnded_ && sentences_ == 1) firstLength_ = openLength_;
}

void ParseSummary::Merge(const ParseSummary& next) {
    characters_ += next.characters_;
    if (next.words_ == 0) return;
    if (words_ == 0) {
        const std::int64_t characters = characters_;
        *this = next;
        characters_ = characters;
        return;
    }
    // An open length of zero means the last sentence has ended, so equal numbers alone don't join
    // the two.
    const bool sameSentence = next.first_ == last_ && openLength_ > 0;
    const bool sameParagraph = next.first_.paragraph == last_.paragraph;
    for (std::size_t length = 1; length < shortLengths_.size(); ++length) {
        shortLengths_[length] += next.shortLengths_[length];
    }
    for (const auto& [length, count] : next.longLengths_) countLength(length, count);
    paragraphs_ += next.paragraphs_ - (sameParagraph ? 1 : 0);
    sentences_ += next.sentences_ - (sameSentence ? 1 : 0);
    const std::int64_t before = openLength_;
    if (sameSentence && next.firstEnded_) {
        // The open sentence ends in next: its count there was of its second part only.
        countLength(next.firstLength_, -1);
        // With 3 words open here and 4 in next's first sentence, one count moves from length 4 to
        // length 7.
        countLength(before + next.firstLength_, 1);
    }
    // sentences_ already includes next, so this recovers the count before the merge: 1 joined with
    // 5 gives 5, and 5 - 5 + 1 = 1.
    if (sameSentence && sentences_ - next.sentences_ + 1 == 1 && !firstEnded_) {
        firstLength_ = before + next.firstLength_;  // this summary's first sentence goes on
        firstEnded_ = next.firstEnded_;
    }
    words_ += next.words_;
    last_ = next.last_;
    openLength_ = next.openLength_;
    if (sameSentence && !next.firstEnded_) openLength_ += before;  // still open through next
}

void ParseSummary::CarryOn(ParseNumbers start) {
    // Only where the records start and end says where they stand; the counts are the same.
    if (words_ == 0) return;
    first_ = CarriedOn(start, first_);
    last_ = CarriedOn(start, last_);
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
    // For lengths 3, 4, 8 and 9 the ranks are 1 and 2, giving (4 + 8) / 2 = 6.
    return (static_cast<double>(lengthAtRank((sentences_ - 1) / 2)) +
            static_cast<double>(lengthAtRank(sentences_ / 2))) /
           2.0;
}

std::int64_t ParseSummary::LongestSentence() const {
    const std::map<std::int64_t, std::int64_t> lengths = SentenceLengths();
    return lengths.empty() ? 0 : lengths.rbegin()->first;
}

}  // namespace clausemill
