/*
 * Gathers scan results into plain values and builds sorted abbreviation lists to scan with.
 * RecordsOf drains a new scanner through AllRecords, and SentenceEndsOf sums over its records.
 */
#include "testing/scan_helpers.h"

namespace clausemill {

std::vector<WordRecord> AllRecords(RecordScanner& scanner, std::size_t batch) {
    std::vector<WordRecord> records;
    std::vector<WordRecord> buffer(batch);
    // A count of 0 ends the loop. The buffer is reused, so only its first count records belong to
    // this call.
    while (const std::size_t count = scanner.Next(buffer)) {
        records.insert(records.end(), buffer.begin(),
                       buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return records;
}

std::vector<WordRecord> RecordsOf(std::string_view text, const AbbreviationList& list,
                                  std::size_t batch) {
    RecordScanner scanner(text, list);
    return AllRecords(scanner, batch);
}

std::int64_t SentenceEndsOf(std::string_view text, const AbbreviationList& list) {
    std::int64_t ends = 0;
    for (const WordRecord& record : RecordsOf(text, list)) ends += record.eos;
    return ends;
}

AbbreviationList ListOf(const std::vector<std::string>& entries) {
    AbbreviationList list;
    for (const std::string& entry : entries) list.Append(entry);
    // Sorting comes after the last Append, because lookups rely on the list's order.
    list.Sort();
    return list;
}

// Builds a copy, so the caller's list stays unchanged for comparison.
AbbreviationList WithEntry(const AbbreviationList& list, const std::string& entry) {
    AbbreviationList wider;
    for (std::int32_t k = 0; k < list.Count(); ++k) wider.Append(list[k]);
    wider.Append(entry);
    wider.Sort();
    return wider;
}

}  // namespace clausemill
