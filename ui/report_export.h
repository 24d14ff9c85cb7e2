#pragma once
// "Save report as": the report written to a file in one of the renderings of report/, the
// same bytes `clausemill-report --format` writes for the same text and list.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "report/rendering.h"

namespace clausemill {

struct ParsedReport;

enum class SaveFormat { PlainText, Html, Rtf, JsonLines };

struct SaveFormatInfo {
    SaveFormat format;
    OutputFormat rendering;
    const char* filter;  // as the save dialog lists it
    const char* suffix;  // added to a file name that has none
};

/// In the order the save dialog lists them; the plain text is the `report` format without
/// colour.
inline constexpr std::array<SaveFormatInfo, 4> SaveFormats = {{
    {SaveFormat::PlainText, OutputFormat::Report, "Plain text (*.txt)", "txt"},
    {SaveFormat::Html, OutputFormat::Html, "HTML (*.html *.htm)", "html"},
    {SaveFormat::Rtf, OutputFormat::Rtf, "Rich Text Format (*.rtf)", "rtf"},
    {SaveFormat::JsonLines, OutputFormat::JsonLines, "JSON Lines (*.jsonl)", "jsonl"},
}};

QStringList SaveFilters();

/// The format a file name asks for by its suffix (case ignored), if it has a known one.
std::optional<SaveFormat> SaveFormatOfName(const QString& path);

/// The name to save under and its format, from what the save dialog gave: a known suffix
/// decides the format; a name without a suffix gets the chosen filter's.
std::pair<QString, SaveFormat> ResolveSaveName(const QString& path, int filterIndex);

/// The options the command line gives a rendering for the same input and list.
RenderOptions RenderOptionsOf(const ParsedReport& parse);

/// Writes parse's rendering in format to path, whole or not at all (see WholeFile). Throws
/// ExplainedError "Cannot write file PATH: reason".
void SaveReport(const ParsedReport& parse, SaveFormat format, const QString& path);

}  // namespace clausemill
