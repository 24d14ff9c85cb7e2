#pragma once
// The output formats, one row each: the name --format takes, what --help says of it, whether
// --color applies to it, the file type a save dialog lists for it, and how it is made. The
// option parser, --help and the window's save dialog read this table; the manual and the bash
// completion are held against it by a test. A new format is its own file and one row here.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace clausemill {

class Rendering;
struct RenderOptions;

/// ORDER OUTPUT FORMATS: the rows of OutputFormats are in this order.
enum class OutputFormat { Report, JsonLines, Tsv, Sentences, Html, Rtf, Stats };

struct OutputFormatInfo {
    OutputFormat format;
    std::string_view name;  // as --format takes it
    /// What --help says after the name; a "\n" starts a line under the first.
    std::string_view help;
    bool usesColor;  // whether --color applies
    /// How a save dialog lists the format's files, "Name (*.suffix ...)", the first suffix the
    /// one a name without one gets; empty when the format has no file type of its own.
    std::string_view fileType;
    std::unique_ptr<Rendering> (*make)(const RenderOptions& options);
};

// The formats' factories, each defined in the format's own file.
std::unique_ptr<Rendering> MakeReportTextRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeJsonLinesRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeTsvRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeSentencesRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeHtmlRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeRtfRendering(const RenderOptions& options);
std::unique_ptr<Rendering> MakeStatsRendering(const RenderOptions& options);

/// ORDER OUTPUT FORMATS: as OutputFormat.
inline constexpr OutputFormatInfo OutputFormats[] = {
    {OutputFormat::Report, "report", "the report (the default)", true, "Plain text (*.txt)",
     MakeReportTextRendering},
    {OutputFormat::JsonLines, "jsonl",
     "one JSON object per word: paragraph, sentence, word,\ndelimiters, start, end, eos, eop",
     false, "JSON Lines (*.jsonl)", MakeJsonLinesRendering},
    {OutputFormat::Tsv, "tsv", "the same fields as tab-separated values, with a header", false,
     "Tab-separated values (*.tsv)", MakeTsvRendering},
    {OutputFormat::Sentences, "sentences", "one line per sentence", false, "",
     MakeSentencesRendering},
    {OutputFormat::Html, "html", "the report as an HTML page, as the window shows it", false,
     "HTML (*.html *.htm)", MakeHtmlRendering},
    {OutputFormat::Rtf, "rtf", "the report as an RTF document for word processors", false,
     "Rich Text Format (*.rtf)", MakeRtfRendering},
    {OutputFormat::Stats, "stats", "key: value lines: counts, words per sentence, the list",
     false, "", MakeStatsRendering},
};

namespace output_formats_detail {
constexpr bool inOrder() {
    for (std::size_t k = 0; k < std::size(OutputFormats); ++k) {
        if (static_cast<std::size_t>(OutputFormats[k].format) != k) return false;
    }
    return true;
}
static_assert(inOrder(), "the rows of OutputFormats must follow OutputFormat");
}  // namespace output_formats_detail

/// The row of format.
constexpr const OutputFormatInfo& InfoOf(OutputFormat format) {
    return OutputFormats[static_cast<std::size_t>(format)];
}

/// The formats' names, in the order of OutputFormat.
inline constexpr std::array<std::string_view, std::size(OutputFormats)> OutputFormatNames = [] {
    std::array<std::string_view, std::size(OutputFormats)> names{};
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = OutputFormats[k].name;
    return names;
}();

/// The format of that name, or nullopt.
constexpr std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
    for (const OutputFormatInfo& info : OutputFormats) {
        if (info.name == name) return info.format;
    }
    return std::nullopt;
}

}  // namespace clausemill
