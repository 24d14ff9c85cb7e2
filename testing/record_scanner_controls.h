#pragma once
// What tests, fuzz targets and benchmarks hold the bulk scan to, which no user of the library
// needs: the word-by-word path throughout, and blocks small enough to reach every edge.

#include <cstddef>
#include <string_view>

#include "parsing/record_scanner.h"

namespace clausemill {

class RecordScannerControls {
public:
    /// A scanner that takes one GetNextWord call per word, then the abbreviation step: the
    /// reference the bulk path is held against.
    static RecordScanner WordByWord(std::string_view text, const AbbreviationList& abbreviations,
                                    ParseNumbers first = {}) {
        return RecordScanner(text, abbreviations, first, RecordScanner::Path::WordByWord);
    }

    /// Makes the bulk path classify bytes at a time (at least 1) instead of its block.
    static void SetBlockBytes(RecordScanner& scanner, std::size_t bytes) {
        scanner.setBlockBytes(bytes);
    }
};

}  // namespace clausemill
