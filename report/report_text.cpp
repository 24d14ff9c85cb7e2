#include "report/report_text.h"

#include <charconv>

#include "report/display_rule.h"
#include "report/parse_run.h"

namespace clausemill {

namespace {

constexpr std::string_view BlueCode = "\x1b[34m";
constexpr std::string_view GreenCode = "\x1b[32m";
constexpr std::string_view RedBoldCode = "\x1b[31;1m";
constexpr std::string_view ResetCode = "\x1b[0m";

class ReportText final : public Rendering {
public:
    explicit ReportText(bool color) : color_(color) {}

    void Begin(std::string& out) override { paragraphHeadings(ParseNumbers{}, out); }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        std::string delims;
        for (const WordRecord& record : records) {
            code(GreenCode, out);
            out.append(WordIndent).append(record.word(text)).append("  ");
            const std::string_view run = record.run(text);
            if (ShowsDelims(run)) {
                code(RedBoldCode, out);
                delims.clear();
                AppendDelims(delims, run);
                AppendDisplayed(out, delims, TabShown::AsItself);
            }
            lineEnd(out);
            const ParseNumbers next = NumbersAfter(record);
            if (record.eop) {
                paragraphHeadings(next, out);
            } else if (record.eos) {
                heading(GreenCode, SentenceHeading, next.sentence, out);
            }
        }
    }

    void End(const ParseSummary&, std::string&) override {}

private:
    void code(std::string_view sgr, std::string& out) const {
        if (color_) out.append(sgr);
    }

    void lineEnd(std::string& out) const {
        code(ResetCode, out);
        out.push_back('\n');
    }

    void heading(std::string_view sgr, std::string_view prefix, std::int64_t number,
                 std::string& out) const {
        code(sgr, out);
        out.append(prefix);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out.append(digits, static_cast<std::size_t>(end - digits));
        lineEnd(out);
    }

    void paragraphHeadings(ParseNumbers numbers, std::string& out) const {
        heading(BlueCode, ParagraphHeading, numbers.paragraph, out);
        heading(GreenCode, SentenceHeading, numbers.sentence, out);
    }

    bool color_;
};

}  // namespace

std::unique_ptr<Rendering> MakeReportTextRendering(bool color) {
    return std::make_unique<ReportText>(color);
}

}  // namespace clausemill
