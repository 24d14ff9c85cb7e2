// The scanner and resolver against the plain model of testing/parse_model.h, step by step, on
// lists made to stress the entry scan: many entries sharing their first letters, entries
// equal but for case, entries longer than the text, and lists of thousands of entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/abbreviation_resolver.h"
#include "parsing/word_scanner.h"
#include "testing/parse_model.h"

namespace clausemill {
namespace {

struct Step {
    bool found = false;
    std::int32_t p = 0;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    std::int32_t entry = -1;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* out) {
    *out << (s.found ? "" : "none ") << "P " << s.p << " '" << s.word << "' '" << s.delims
         << "' EOS " << s.eos << " EOP " << s.eop << " entry " << s.entry;
}

// Walks the text with the library and with the model; every step must agree, the index of the
// entry that decided included. The parse run's own step must agree too.
void expectSameWalk(const AbbreviationList& list, std::string_view text) {
    Step library;
    Step model;
    Step resolved;
    library.p = model.p = resolved.p = 1;
    for (int guard = 0; guard <= static_cast<int>(text.size()); ++guard) {
        library.found = GetNextWord(text, library.p, library.word, library.delims, library.eos,
                                    library.eop);
        library.entry = -1;
        if (library.found && library.eos && library.delims.starts_with('.')) {
            IsAbbreviation(list, text, library.p, library.word, library.delims, library.eos,
                           library.eop, library.entry);
        }
        model.found = model::getNextResolvedWord(list, text, model.p, model.word, model.delims,
                                                 model.eos, model.eop, model.entry);
        resolved.found = GetNextResolvedWord(list, text, resolved.p, resolved.word,
                                             resolved.delims, resolved.eos, resolved.eop);
        resolved.entry = model.entry;
        ASSERT_EQ(library, model) << ::testing::PrintToString(std::string(text));
        ASSERT_EQ(resolved, model) << ::testing::PrintToString(std::string(text));
        if (!model.found) return;
    }
    FAIL() << "the walk did not end";
}

AbbreviationList sortedList(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    list.Sort();
    return list;
}

std::string anyCase(std::mt19937& random, std::string text) {
    for (char& c : text) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && random() % 3 == 0) c ^= 0x20;
    }
    return text;
}

// Entries from a few letters, periods, a digit and a space, so that many share their start
// with each other and with the words of the text.
std::string randomEntry(std::mt19937& random) {
    // A NUL too: no file gives one, but Append takes any bytes.
    const std::string_view bytes("aAbB..1 e\0", 10);
    std::string entry;
    const auto length = 1 + random() % 6;
    for (unsigned k = 0; k < length; ++k) entry += bytes[random() % bytes.size()];
    if (random() % 2 == 0) entry += '.';
    return entry;
}

std::string randomText(std::mt19937& random, const std::vector<std::string>& entries) {
    const std::string_view pieces[] = {"a", "A", "b", "ab", "e", "1", ".", ". ", " ", "!",
                                       "\r\n\r\n", "\r\n", "\xC3\xA9", "Mr", "e.g.",
                                       std::string_view("\0", 1)};
    std::string text;
    const auto count = random() % 30;
    for (unsigned k = 0; k < count; ++k) {
        if (!entries.empty() && random() % 3 == 0) {
            text += anyCase(random, entries[random() % entries.size()]);
        } else {
            text += pieces[random() % std::size(pieces)];
        }
    }
    return text;
}

TEST(ResolverModel, RandomListsAndTextsGiveTheModelsSteps) {
    std::mt19937 random(20240612u);
    for (int trial = 0; trial < 1500; ++trial) {
        std::vector<std::string> entries;
        const auto count = trial < 500 ? random() % 8 : random() % 300;
        for (unsigned k = 0; k < count; ++k) entries.push_back(randomEntry(random));
        // Now and then the spellings of one entry in every case.
        if (trial % 7 == 0 && !entries.empty()) {
            const std::string base = entries.front();
            for (int k = 0; k < 16; ++k) entries.push_back(anyCase(random, base));
        }
        const AbbreviationList list = sortedList(entries);
        for (int t = 0; t < 4; ++t) {
            expectSameWalk(list, randomText(random, entries));
            if (HasFatalFailure()) return;
        }
    }
}

// The list of the slow resolver: 5,000 entries beginning with 'e', and the words that begin
// with 'e' among them, as the list's own entries and in other cases.
TEST(ResolverModel, ThousandsOfEntriesSharingTheFirstLetter) {
    std::vector<std::string> entries;
    for (int k = 0; k < 5000; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "e%06d.", k * 7);
        entries.emplace_back(name);
    }
    for (std::string extra : {"e.g.", "E.G.", "e.", "eg.", "etc.", "Etc.", "e0.", "e000.x"}) {
        entries.push_back(extra);
    }
    const AbbreviationList list = sortedList(entries);
    const std::string_view texts[] = {
        "e. e. e. e000007. e000008. E000007. e.g. E.G. e.G. etc. Etc. ETC. e0. e000.x e000.y",
        "e034993. e034994. e034993.\r\n\r\nNext e.\r\n\r\nLast e000.x",
        "e000007.",
        "e",
    };
    for (std::string_view text : texts) expectSameWalk(list, text);
}

// Entries longer than what is left of the text, and one long entry the text almost holds.
TEST(ResolverModel, EntriesLongerThanTheRestOfTheText) {
    const std::string longEntry = std::string(5000, 'A') + "." + std::string(5000, 'B') + ".";
    const AbbreviationList list =
        sortedList({longEntry, longEntry.substr(0, 5002) + "C.", "A.B.", "A.", "AA.A."});
    const std::string texts[] = {
        longEntry,
        longEntry.substr(0, longEntry.size() - 1),
        longEntry + " x",
        longEntry.substr(0, 5001) + "C. A.B. A. AA.A. AA.",
    };
    for (const std::string& text : texts) expectSameWalk(list, text);
}

// A list changed after its last sort has no index, and is scanned entry by entry; while it
// stays in order the result is that of the model.
TEST(ResolverModel, ListAppendedToAfterSortingIsScanned) {
    AbbreviationList list = sortedList({"A.D.", "e.g.", "Etc.", "Mr."});
    list.Append("zz.top.");
    ASSERT_FALSE(list.IsIndexed());
    expectSameWalk(list, "Etc. A.D. 5 e.g. mr. Mr. zz.top. zz.t. ZZ.TOP. end");
}

}  // namespace
}  // namespace clausemill
