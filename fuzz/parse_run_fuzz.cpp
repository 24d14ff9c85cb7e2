// The parse run into the in-memory pane over arbitrary (decoded) text and lists. The report
// must be the one the model's walk (parse_model.h) calls for: one word line per word, every
// other line a heading, red bold exactly on the delimiter runs, and a line index whose lines
// add up to the pane's length. A
// second run into a pane too small for the report must stop with the pane's error and keep the
// report up to there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "report/report_pane.h"
#include "testing/parse_model.h"

namespace clausemill::fuzz {
namespace {

enum class Kind { Heading, Word };

struct ExpectedLine {
    std::string text;
    Kind kind;
    Color color;
    std::size_t delimsAt;  // where the red bold run starts; text.size() when there is none
};

void heading(std::vector<ExpectedLine>& lines, std::string_view prefix, std::int32_t number,
             Color color) {
    std::string text(prefix);
    text += std::to_string(number);
    lines.push_back({text, Kind::Heading, color, text.size()});
}

bool visible(std::string_view delims) {
    for (char c : delims) {
        if (static_cast<unsigned char>(c) > 32) return true;
    }
    return false;
}

std::vector<ExpectedLine> expectedReport(std::string_view S, const AbbreviationList& list) {
    std::vector<ExpectedLine> lines;
    std::int32_t paragraph = 1;
    std::int32_t sentence = 1;
    heading(lines, "Paragraph number ", paragraph, Blue);
    heading(lines, "     Sentence number ", sentence, Green);
    std::int32_t P = 1;
    std::string Word;
    std::string Delims;
    bool EOS = false;
    bool EOP = false;
    std::int32_t entry = -1;
    while (model::getNextResolvedWord(list, S, P, Word, Delims, EOS, EOP, entry)) {
        std::string text = std::string(15, ' ') + Word + "  ";
        const std::size_t delimsAt = text.size();
        if (visible(Delims)) text += Delims;
        lines.push_back({text, Kind::Word, Green, delimsAt});
        if (EOP) {
            sentence = 1;
            heading(lines, "Paragraph number ", ++paragraph, Blue);
            heading(lines, "     Sentence number ", sentence, Green);
        } else if (EOS) {
            heading(lines, "     Sentence number ", ++sentence, Green);
        }
    }
    return lines;
}

// Adds a stretch in one format to the runs the report should have, joining it to the last
// run when that has the same format.
void addRun(std::vector<FormatRun>& runs, std::int64_t from, std::int64_t to, TextFormat format) {
    if (from >= to) return;
    if (!runs.empty() && runs.back().format == format) return;
    runs.push_back({static_cast<std::uint32_t>(from), format});
}

// The pane's lines against the expected ones: all of them, or (shortened) a leading part whose
// last word line may hold only the start of its delimiter run.
void checkPane(const MemoryReportPane& pane, const std::vector<ExpectedLine>& expected,
               bool shortened) {
    const std::string_view text = pane.Text();
    check(pane.TextLength() == static_cast<std::int64_t>(text.size()), "length is not the text's");
    check(text.empty() || text.ends_with("\r\n"), "report does not end with a line break");
    const std::int64_t lines = pane.LineCount() - 1;  // the empty line after the last CR LF
    check(lines >= 0 && pane.Line(lines).empty(), "text after the last line break");
    check(shortened ? lines <= static_cast<std::int64_t>(expected.size())
                  : lines == static_cast<std::int64_t>(expected.size()),
          "number of report lines");
    std::int64_t sum = 0;
    std::vector<FormatRun> runs;
    for (std::int64_t i = 0; i < lines; ++i) {
        const ExpectedLine& line = expected[static_cast<std::size_t>(i)];
        const std::string_view got = pane.Line(i);
        const std::int64_t start = pane.LineStart(i);
        check(start == sum, "a line does not start where the previous one ended");
        const bool last = i + 1 == lines;
        if (shortened && last && line.kind == Kind::Word) {
            check(got.size() >= line.delimsAt && line.text.starts_with(got),
                  "the last line is not a leading part of its word line");
        } else {
            check(got == line.text, "a report line differs from the walk's");
        }
        const std::int64_t delimsAt = start + static_cast<std::int64_t>(
                                                  std::min(line.delimsAt, got.size()));
        const std::int64_t end = start + static_cast<std::int64_t>(got.size());
        // Headings and words in their colour, the delimiter run red bold, the line break in
        // the line's colour.
        addRun(runs, start, delimsAt, {line.color, false});
        addRun(runs, delimsAt, end, {Red, true});
        addRun(runs, end, end + 2, {line.color, false});
        sum = end + 2;
    }
    check(sum == pane.TextLength(), "lines do not add up to the pane's length");
    const std::vector<FormatRun>& got = pane.Runs();
    check(got.size() == runs.size(), "number of colour and bold runs");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        check(got[i].start == runs[i].start && got[i].format == runs[i].format,
              "a colour or bold run differs: red bold only on delimiter runs");
    }
}

}  // namespace
}  // namespace clausemill::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    AbbreviationList list;
    // Every front end hands the run UTF-8 text (the pane keeps whole characters when it is
    // full), so the raw bytes are decoded as a text file is.
    const std::string text =
        DecodeTextBytes(fuzz::splitListAndText(fuzz::bytesOf(data, size), list));
    const std::vector<fuzz::ExpectedLine> expected = fuzz::expectedReport(text, list);

    MemoryReportPane pane;
    RunParse(text, list, pane);
    fuzz::checkPane(pane, expected, false);

    // The same run into a pane that holds only part of the report (the first byte sets how much).
    if (size == 0) return 0;
    const std::int64_t full = pane.TextLength();
    const std::int64_t capacity = full * data[0] / 256;
    MemoryReportPane small(capacity);
    bool stopped = false;
    try {
        RunParse(text, list, small);
    } catch (const ReportPaneFullError&) {
        stopped = true;
    }
    // The delimiter run is inserted without a check, so a report whose last line is a word
    // line can be cut short there without an error.
    const bool shortened = capacity < full;
    fuzz::check(!stopped || shortened, "the pane stopped although the report fits");
    if (shortened && !stopped) {
        fuzz::check(expected.back().kind == fuzz::Kind::Word &&
                        small.LineCount() - 1 == static_cast<std::int64_t>(expected.size()),
                    "the pane cut the report short without an error before its last line");
    }
    fuzz::check(small.TextLength() <= capacity, "the small pane holds more than its capacity");
    fuzz::checkPane(small, expected, shortened);
    return 0;
}
