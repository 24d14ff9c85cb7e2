// The command line's path over arbitrary (decoded) text and lists: the parse run into the
// stream pane, plain and coloured, against the same run into the in-memory pane read through
// an escaping and colouring model of its own; and the report in pieces on several threads
// against one run.
//
// The model reads the stream's output as a terminal would: SGR sequences set colour and bold,
// everything else is shown. Every character of the report must be shown once, in the look the
// in-memory pane gives it, controls as their pictures, and every line must end in a reset
// and "\n"; no other escape may reach the terminal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/parallel_report.h"
#include "fuzz_check.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "testing/report_helpers.h"
#include "testing/stream_report_pane.h"

namespace clausemill::fuzz {
namespace {

enum class Shade : std::uint8_t { Default, Blue, Green, Red };

struct Look {
    Shade shade = Shade::Default;
    bool bold = false;
    friend bool operator==(Look, Look) = default;
};

// One thing a terminal shows: a code point in a look, or the end of a line.
struct Shown {
    char32_t cp;  // U'\n' for a line end
    Look look;
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shade shadeOf(Color color) {
    if (color == Blue) return Shade::Blue;
    if (color == Green) return Shade::Green;
    if (color == Red) return Shade::Red;
    return Shade::Default;
}

// The code point of the UTF-8 sequence at text[i] and its length; length 0 when the bytes
// there are no strict UTF-8.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                           : 0;
    if (length == 0 || text.size() - i < length) {
        length = 0;
        return 0;
    }
    char32_t cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        length = 0;
        return 0;
    }
    return cp;
}

// Whether cp is one the display rule shows as U+FFFD: C1 controls, the grapheme joiner, marks
// and zero-width characters that reorder or hide text, the byte-order mark, interlinear
// annotation marks and the object replacement character, and every noncharacter.
bool shownAsReplacement(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x34F || cp == 0x61C ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFC) ||
           (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// What a terminal must show for the in-memory pane's report: its characters in their looks,
// CR LF as a line end, C0 controls but TAB as U+2400 + code, DEL as U+2421, U+2028 and U+2029
// as U+2424, the characters above and bytes that are no UTF-8 as U+FFFD.
std::vector<Shown> expectedShown(const MemoryReportPane& pane, bool color) {
    const std::string_view text = pane.Text();
    std::vector<Shown> shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const TextFormat format = pane.FormatAt(static_cast<std::int64_t>(i));
        const Look look = color ? Look{shadeOf(format.color), format.bold} : Look{};
        if (text.substr(i, 2) == "\r\n") {
            shown.push_back({U'\n', Look{}});
            i += 2;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = decodeAt(text, i, length);
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        } else if (cp == 0x7F) {
            cp = 0x2421;
        } else if (cp < 0x20 && cp != U'\t') {
            cp = 0x2400 + cp;
        } else if (cp == 0x2028 || cp == 0x2029) {
            cp = 0x2424;
        } else if (shownAsReplacement(cp)) {
            cp = 0xFFFD;
        }
        shown.push_back({cp, look});
        i += length;
    }
    return shown;
}

// The stream's output as a terminal shows it. Fails on anything a terminal would not just
// show: an escape other than an SGR of the report's codes, a byte that is no UTF-8, a control
// character, or (coloured) a line end in any look but the terminal's default.
std::vector<Shown> terminalShows(std::string_view out, bool color) {
    std::vector<Shown> shown;
    Look look;
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '\x1b') {
            check(color, "an escape sequence in plain output");
            check(out.substr(i, 2) == "\x1b[", "an escape that is no CSI");
            const std::size_t end = out.find('m', i);
            check(end != std::string_view::npos, "an unterminated SGR sequence");
            std::string_view params = out.substr(i + 2, end - i - 2);
            check(!params.empty(), "an empty SGR sequence");
            while (true) {
                const std::string_view param = params.substr(0, params.find(';'));
                if (param == "0") {
                    look = Look{};
                } else if (param == "1") {
                    look.bold = true;
                } else if (param == "31") {
                    look.shade = Shade::Red;
                } else if (param == "32") {
                    look.shade = Shade::Green;
                } else if (param == "34") {
                    look.shade = Shade::Blue;
                } else {
                    fail("an SGR code the report does not use");
                }
                if (param.size() == params.size()) break;
                params.remove_prefix(param.size() + 1);
            }
            i = end + 1;
            continue;
        }
        if (out[i] == '\n') {
            check(look == Look{}, "a line ends without a reset");
            shown.push_back({U'\n', Look{}});
            ++i;
            continue;
        }
        std::size_t length = 0;
        const char32_t cp = decodeAt(out, i, length);
        check(length != 0, "output that is no UTF-8");
        check(cp == U'\t' || (cp >= 0x20 && cp != 0x7F && cp != 0x2028 && cp != 0x2029 &&
                               !shownAsReplacement(cp)),
              "a character the display rule replaces reached the terminal");
        shown.push_back({cp, look});
        i += length;
    }
    return shown;
}

std::string streamed(std::string_view text, const AbbreviationList& list, bool color) {
    std::string out;
    StreamReportPane pane([&out](std::string_view piece) { out += piece; }, color);
    RunParse(text, list, pane);
    pane.Finish();
    return out;
}

}  // namespace
}  // namespace clausemill::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clausemill;
    using fuzz::check;
    AbbreviationList list;
    // Read as a file is: decoded, line breaks as CR LF.
    const std::string text = NormalizeLineBreaks(
        DecodeTextBytes(fuzz::splitListAndText(fuzz::bytesOf(data, size), list)));
    MemoryReportPane memory;
    RunParse(text, list, memory);

    for (const bool color : {false, true}) {
        const std::string out = fuzz::streamed(text, list, color);
        check(fuzz::terminalShows(out, color) == fuzz::expectedShown(memory, color),
              color ? "the coloured stream differs from the in-memory report"
                    : "the plain stream differs from the in-memory report");

        // In pieces of a twelfth of the text or more (the first byte adds up to 63 bytes), so
        // a run starts no more than a dozen threads; the pieces' joined report is the one run's.
        if (size == 0) continue;
        const std::size_t pieceBytes = text.size() / 12 + 1 + (data[0] & 63);
        std::string joined;
        WriteParallelReport(
            text, list, color, [&joined](std::string_view piece) { joined += piece; },
            {.pieceBytes = pieceBytes, .threads = 2u + data[0] % 3u});
        check(joined == out, "the report in pieces differs from one run's");
    }
    return 0;
}
