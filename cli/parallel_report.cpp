#include "cli/parallel_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "parsing/char_classes.h"
#include "parsing/word_scanner.h"
#include "report/parse_run.h"

namespace clausemill {

namespace {

/// A heading line in a piece's output, with its number as the piece's own run counted it.
struct Heading {
    std::size_t digitsAt = 0;
    std::uint32_t digitsLength = 0;
    bool paragraph = false;
    std::int32_t number = 0;
};

struct PieceReport {
    std::string output;
    std::vector<Heading> headings;
};

/// The pieces: cut at the first paragraph start (a word byte after CR LF CR LF) at least
/// pieceBytes after the previous cut. A piece's report is held until it is written, so when
/// paragraph starts are too far apart for pieces of at most 3 x pieceBytes, the whole text is
/// one piece, and its report is written as it is made.
std::vector<std::string_view> cutIntoPieces(std::string_view text, std::size_t pieceBytes) {
    const std::size_t longestPiece = 3 * pieceBytes;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (text.size() - start > 2 * pieceBytes) {
        std::size_t from = start + pieceBytes;
        std::size_t cut = std::string_view::npos;
        while (true) {
            const std::size_t brk = text.find(ParagraphBreak, from);
            if (brk == std::string_view::npos) break;
            const std::size_t next = brk + ParagraphBreak.size();
            if (next < text.size() && isWordByte(text[next])) {
                cut = next;
                break;
            }
            from = brk + 1;
        }
        const std::size_t end = cut == std::string_view::npos ? text.size() : cut;
        if (end - start > longestPiece) return {text};
        if (cut == std::string_view::npos) break;
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

/// Reads the number at output[at...] (digits up to an SGR sequence or the line's end).
Heading readHeading(std::string_view output, std::size_t at, bool paragraph) {
    Heading heading{at, 0, paragraph, 0};
    const char* const begin = output.data() + at;
    const auto [end, error] = std::from_chars(begin, output.data() + output.size(), heading.number);
    heading.digitsLength = static_cast<std::uint32_t>(end - begin);
    (void)error;  // the run writes a decimal number after every heading text
    return heading;
}

/// Finds the heading lines of a piece's output, in order. A heading starts its line, where a
/// word line has WordIndent, so its first bytes tell it.
std::vector<Heading> findHeadings(std::string_view output) {
    std::vector<Heading> headings;
    std::size_t line = 0;
    while (line < output.size()) {
        std::size_t text = line;
        if (output[text] == '\x1b') {  // the line's colour comes first
            const std::size_t sgrEnd = output.find('m', text);
            text = sgrEnd == std::string_view::npos ? output.size() : sgrEnd + 1;
        }
        const std::string_view rest = output.substr(text);
        if (rest.starts_with(ParagraphHeading)) {
            headings.push_back(readHeading(output, text + ParagraphHeading.size(), true));
        } else if (rest.starts_with(SentenceHeading)) {
            headings.push_back(readHeading(output, text + SentenceHeading.size(), false));
        }
        const void* lineEnd = std::memchr(output.data() + line, '\n', output.size() - line);
        if (!lineEnd) break;
        line = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - output.data()) + 1;
    }
    return headings;
}

PieceReport reportPiece(std::string_view piece, const AbbreviationList& abbreviations,
                        bool color) {
    PieceReport report;
    report.output.reserve(piece.size() * 8);  // coloured prose makes about 5.6 bytes a byte
    {
        StreamReportPane pane([&report](std::string_view out) { report.output.append(out); },
                              color);
        RunParse(piece, abbreviations, pane);
        pane.Finish();
    }
    report.headings = findHeadings(report.output);
    return report;
}

/// Joins the pieces' reports in order, carrying the numbering on.
class Joiner {
public:
    explicit Joiner(const StreamReportPane::Sink& sink) : sink_(sink) { buffer_.reserve(kBufferBytes); }

    void join(const PieceReport& piece, bool first) {
        const std::string_view output = piece.output;
        std::size_t from = 0;
        std::size_t next = 0;
        if (!first) {
            // The piece's opening headings are those already in force: drop its first two lines.
            from = output.find('\n', output.find('\n') + 1) + 1;
            next = 2;
        }
        std::int32_t lastParagraph = 1;  // the piece's own numbers
        std::int32_t lastSentence = 1;
        bool inFirstParagraph = !first;
        for (; next < piece.headings.size(); ++next) {
            const Heading& heading = piece.headings[next];
            std::int32_t shown = heading.number;
            if (heading.paragraph) {
                inFirstParagraph = false;
                lastParagraph = heading.number;
                shown = heading.number + paragraph_ - 1;
            } else {
                lastSentence = heading.number;
                if (inFirstParagraph) shown = heading.number + sentence_ - 1;
            }
            if (shown == heading.number) continue;
            put(output.substr(from, heading.digitsAt - from));
            char digits[12];
            const auto end = std::to_chars(digits, digits + sizeof digits, shown).ptr;
            put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
            from = heading.digitsAt + heading.digitsLength;
        }
        put(output.substr(from));
        sentence_ = lastParagraph > 1 ? lastSentence : sentence_ + lastSentence - 1;
        paragraph_ += lastParagraph - 1;
    }

    void finish() {
        if (!buffer_.empty()) sink_(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

    void put(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kBufferBytes) {
            finish();
            if (bytes.size() >= kBufferBytes) {
                sink_(bytes);
                return;
            }
        }
        buffer_.append(bytes);
    }

    const StreamReportPane::Sink& sink_;
    std::string buffer_;
    // The numbers in force at the end of what is joined so far.
    std::int32_t paragraph_ = 1;
    std::int32_t sentence_ = 1;
};

}  // namespace

void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const StreamReportPane::Sink& sink,
                         ParallelReportOptions options) {
    unsigned threads = options.threads;
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::vector<std::string_view> pieces =
        threads > 1 ? cutIntoPieces(text, std::max<std::size_t>(options.pieceBytes, 1))
                    : std::vector<std::string_view>{text};
    if (pieces.size() == 1) {
        StreamReportPane pane(sink, color);
        RunParse(text, abbreviations, pane);
        pane.Finish();
        return;
    }

    // A window of pieces in flight, two more than the threads, so the joining seldom waits
    // and memory holds only the window's reports (about five bytes of report a text byte).
    const std::size_t window = static_cast<std::size_t>(threads) + 2;
    std::deque<std::future<PieceReport>> running;
    std::size_t started = 0;
    auto start = [&] {
        running.push_back(std::async(std::launch::async, reportPiece, pieces[started],
                                     std::cref(abbreviations), color));
        ++started;
    };
    while (started < pieces.size() && running.size() < window) start();
    Joiner joiner(sink);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const PieceReport report = running.front().get();
        running.pop_front();
        if (started < pieces.size()) start();
        joiner.join(report, k == 0);
    }
    joiner.finish();
}

}  // namespace clausemill
