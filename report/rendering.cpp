#include "report/rendering.h"

#include <stdexcept>

#include "report/html.h"
#include "report/json_lines.h"
#include "report/report_text.h"
#include "report/rtf.h"
#include "report/sentences.h"
#include "report/stats.h"
#include "report/tsv.h"

namespace clausemill {

std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
    for (std::size_t k = 0; k < OutputFormatNames.size(); ++k) {
        if (OutputFormatNames[k] == name) return static_cast<OutputFormat>(k);
    }
    return std::nullopt;
}

std::unique_ptr<Rendering> MakeRendering(OutputFormat format, const RenderOptions& options) {
    switch (format) {
        case OutputFormat::Report:
            return MakeReportTextRendering(options.color);
        case OutputFormat::JsonLines:
            return MakeJsonLinesRendering();
        case OutputFormat::Tsv:
            return MakeTsvRendering();
        case OutputFormat::Sentences:
            return MakeSentencesRendering();
        case OutputFormat::Html:
            return MakeHtmlRendering(options.title);
        case OutputFormat::Rtf:
            return MakeRtfRendering(options.title);
        case OutputFormat::Stats:
            return MakeStatsRendering(options.abbreviationSource, options.abbreviationCount);
    }
    throw std::invalid_argument("unknown output format");
}

std::int64_t CountCodePoints(std::string_view text) {
    std::int64_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace clausemill
