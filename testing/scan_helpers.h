#pragma once
// Small helpers the tests and fuzz targets of the scan and of the tuning analyses share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "parsing/word_record.h"

namespace clausemill {

/// Every record scanner has left, asked for batch at a time.
std::vector<WordRecord> AllRecords(RecordScanner& scanner, std::size_t batch = 256);

/// The records of text with list (sorted), asked for batch at a time.
std::vector<WordRecord> RecordsOf(std::string_view text, const AbbreviationList& list,
                                  std::size_t batch = 256);

/// How many of the records of text with list end a sentence.
std::int64_t SentenceEndsOf(std::string_view text, const AbbreviationList& list);

/// The entries, sorted as a list.
AbbreviationList ListOf(const std::vector<std::string>& entries);

/// list with entry added, sorted.
AbbreviationList WithEntry(const AbbreviationList& list, const std::string& entry);

}  // namespace clausemill
