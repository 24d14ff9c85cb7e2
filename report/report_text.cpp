#include "report/report_text.h"

#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "report/display_rule.h"
#include "report/output_appender.h"
#include "report/parse_run.h"

namespace clausemill {

namespace {

constexpr std::string_view BlueCode = "\x1b[34m";
constexpr std::string_view GreenCode = "\x1b[32m";
constexpr std::string_view RedBoldCode = "\x1b[31;1m";
constexpr std::string_view ResetCode = "\x1b[0m";
constexpr std::string_view WordTrail = "  ";

// Most bytes a line's fixed parts take: colour codes, the longer heading text, a number and
// the line break.
constexpr std::size_t kLineFrame = 64;

char* put(char* at, std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

/// Copies word as the display rule shows it. A scanned word is printable ASCII; only a matched
/// abbreviation entry brings other bytes into a word (controls, marks, letters beyond ASCII),
/// and those go the display rule's way. A word of up to 16 bytes (nearly all) is told and
/// copied as one fixed 16-byte move where the text has that many bytes from the word on, so no
/// library call is made per word; the output has room for the bytes moved past the word, which
/// the next writes cover.
char* putWord(char* at, std::string_view word, std::string_view text, std::string& shown) {
    const auto shownWord = [&] {
        shown.clear();
        AppendDisplayed(shown, word, TabShown::AsItself);
        return put(at, shown);
    };
#if defined(__SSE2__)
    const auto left = static_cast<std::size_t>(text.data() + text.size() - word.data());
    if (word.size() <= 16 && left >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word.data()));
        // Below 0x20 and, as signed bytes below 0, everything from 0x80 on; DEL.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                             _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7E)));
        const unsigned inWord = (1u << word.size()) - 1;
        if ((static_cast<unsigned>(_mm_movemask_epi8(outside)) & inWord) != 0) return shownWord();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        return at + word.size();
    }
#else
    (void)text;
#endif
    return IsPrintableAscii(word) ? put(at, word) : shownWord();
}

class ReportText final : public Rendering {
public:
    explicit ReportText(bool color) : color_(color) {}

    void Begin(std::string& out) override {
        OutputAppender appender(out);
        paragraphHeadings(ParseNumbers{}, appender);
    }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        OutputAppender appender(out);
        std::string delims;
        std::string shown;
        for (const WordRecord& record : records) {
            const std::string_view word = record.word(text);
            const std::string_view run = record.run(text);
            // A shown character takes at most three bytes for each byte of the word or run.
            char* at = appender.Reserve(3 * (word.size() + run.size()) + 3 * kLineFrame);
            if (color_) at = put(at, GreenCode);
            at = put(at, WordIndent);
            at = putWord(at, word, text, shown);
            at = put(at, WordTrail);
            at = writeDelims(at, run, delims, text.data() + text.size());
            at = lineEnd(at);
            if (record.eop) {
                at = paragraphHeadings(at, NumbersAfter(record));
            } else if (record.eos) {
                at = heading(at, GreenCode, SentenceHeading, record.sentence + 1);
            }
            appender.Commit(at);
        }
    }

    void End(const ParseSummary&, std::string&) override {}
    bool UsesSummary() const override { return false; }

private:
    /// The run's Delims in red bold when they show, as the display rule shows them (TAB
    /// kept). Runs are mostly a few printable bytes, copied as they are.
    char* writeDelims(char* at, std::string_view run, std::string& delims,
                      const char* textEnd) const {
        char* const begin = at;
        if (color_) at = put(at, RedBoldCode);
        char* const textStart = at;
#if defined(__SSE2__)
        // Nearly every run is a few bytes of printable ASCII, spaces and tabs: told from 16
        // bytes at once and copied as one move, where the text has 16 bytes from the run on.
        if (run.size() <= 16 && run.data() + 16 <= textEnd) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data()));
            const unsigned inRun = (1u << run.size()) - 1;
            // Controls (but TAB) and, as signed bytes below 0, everything from 0x80 on; DEL.
            const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
            const __m128i high = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7E));
            const __m128i tab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
            const auto special = static_cast<unsigned>(_mm_movemask_epi8(
                                     _mm_or_si128(_mm_andnot_si128(tab, low), high))) & inRun;
            if (special == 0) {
                const auto blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                                       tab, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))))) & inRun;
                if (blank == inRun) return begin;  // nothing but spaces and tabs: not shown
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
                return at + run.size();
            }
        }
#endif
        bool shows = false;
        for (const char c : run) {
            const auto b = static_cast<unsigned char>(c);
            if (b == '\r' || b == '\n') continue;
            if (b > 0x20 && b < 0x7F) {
                shows = true;
            } else if (b != ' ' && b != '\t') {
                // A control, DEL or a character beyond ASCII: the display rule's way.
                delims.clear();
                AppendDelims(delims, run);
                if (!ShowsDelims(run)) return begin;
                std::string shown;
                AppendDisplayed(shown, delims, TabShown::AsItself);
                return put(textStart, shown);
            }
            *at++ = c;
        }
        return shows ? at : begin;
    }

    char* lineEnd(char* at) const {
        if (color_) at = put(at, ResetCode);
        *at++ = '\n';
        return at;
    }

    char* heading(char* at, std::string_view sgr, std::string_view prefix,
                  std::int64_t number) const {
        if (color_) at = put(at, sgr);
        at = put(at, prefix);
        at = std::to_chars(at, at + 20, number).ptr;
        return lineEnd(at);
    }

    char* paragraphHeadings(char* at, ParseNumbers numbers) const {
        at = heading(at, BlueCode, ParagraphHeading, numbers.paragraph);
        return heading(at, GreenCode, SentenceHeading, numbers.sentence);
    }

    void paragraphHeadings(ParseNumbers numbers, OutputAppender& appender) const {
        char* at = appender.Reserve(2 * kLineFrame);
        appender.Commit(paragraphHeadings(at, numbers));
    }

    bool color_;
};

}  // namespace

std::unique_ptr<Rendering> MakeReportTextRendering(bool color) {
    return std::make_unique<ReportText>(color);
}

std::unique_ptr<Rendering> MakeReportTextRendering(const RenderOptions& options) {
    return MakeReportTextRendering(options.color);
}

}  // namespace clausemill
