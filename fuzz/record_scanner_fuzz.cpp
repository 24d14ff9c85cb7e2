// The parse run's bulk scan against the word-by-word calls on arbitrary bytes and lists: the
// same records (numbers, bounds, flags after the abbreviation step), whatever the block size
// and however many records are asked for at a time.

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/record_scanner.h"
#include "testing/record_scanner_controls.h"
#include "testing/scan_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    using namespace clausemill::fuzz;
    if (size < 2) return 0;
    // The first two bytes choose the block size and the batch; the rest is list and text.
    const std::size_t block = 1 + data[0] % 97;
    const std::size_t batch = 1 + data[1] % 13;
    AbbreviationList list;
    const std::string_view text = splitListAndText(bytesOf(data + 2, size - 2), list);

    RecordScanner reference = RecordScannerControls::WordByWord(text, list);
    const std::vector<WordRecord> expected = AllRecords(reference, 64);
    for (const std::size_t bytes : {block, std::size_t{64} * 1024}) {
        RecordScanner bulk(text, list);
        RecordScannerControls::SetBlockBytes(bulk, bytes);
        check(AllRecords(bulk, batch) == expected, "the bulk scan differs from the word-by-word calls");
        check(bulk.Numbers() == reference.Numbers(), "the numbers after the scan differ");
    }
    return 0;
}
