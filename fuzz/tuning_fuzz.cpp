// The suggestions and the score against gold on arbitrary bytes and lists. Each suggestion's
// ends_removed must be what two whole parses, with and without its entry, differ by; the
// suggestions made in pieces must be those of one walk; the parse scored against its own
// sentences, one a line, must agree everywhere; and a gold with one character changed must be
// refused at that character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "report/abbreviation_suggestions.h"
#include "report/gold_comparison.h"
#include "testing/scan_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    using namespace clausemill::fuzz;
    if (size < 1) return 0;
    // The first byte chooses the pieces' size; the rest is list and text.
    const std::size_t pieceBytes = 1 + data[0] % 61;
    AbbreviationList list;
    const std::string text(splitListAndText(bytesOf(data + 1, size - 1), list));

    const std::vector<AbbreviationSuggestion> suggestions = SuggestAbbreviations(text, list, {1, 1, 0});
    check(SuggestAbbreviations(text, list, {1, 2, pieceBytes}) == suggestions,
          "the suggestions made in pieces differ");
    const std::int64_t ends = SentenceEndsOf(text, list);
    for (std::size_t k = 0; k < suggestions.size() && k < 8; ++k) {
        check(suggestions[k].endsRemoved ==
                  ends - SentenceEndsOf(text, WithEntry(list, suggestions[k].entry)),
              "a suggestion's ends_removed is not the difference of the two parses");
    }

    // The parse's own sentences, one a line (their own line breaks as spaces), as gold.
    const std::vector<WordRecord> records = RecordsOf(text, list);
    if (records.empty()) return 0;
    std::string gold;
    std::size_t from = 0;
    auto addSentence = [&](std::size_t to) {
        for (std::size_t at = from; at < to; ++at) {
            gold.push_back(text[at] == '\r' || text[at] == '\n' ? ' ' : text[at]);
        }
        gold.push_back('\n');
        from = to;
    };
    for (const WordRecord& record : records) {
        if (record.eos) addSentence(static_cast<std::size_t>(record.end()));
    }
    if (from < text.size()) addSentence(text.size());
    const GoldComparison own = CompareWithGold(text, gold, list, {1, {}, pieceBytes});
    check(own.sentences.agreed == own.sentences.found && own.sentences.agreed == own.sentences.gold &&
              own.disagreements.empty(),
          "the parse disagrees with its own sentences");

    // One character other: refused there.
    const std::size_t last = gold.find_last_not_of(" \t\n\v\f\r");
    if (last == std::string::npos || static_cast<unsigned char>(gold[last]) >= 0x80) return 0;
    gold[last] = gold[last] == 'x' ? 'y' : 'x';
    try {
        CompareWithGold(text, gold, list, {1, {}, pieceBytes});
        check(false, "a gold with a character changed was accepted");
    } catch (const GoldMismatch& mismatch) {
        check(mismatch.gold().byteOffset <= static_cast<std::int64_t>(last),
              "the mismatch is placed after the character changed");
    }
    return 0;
}
