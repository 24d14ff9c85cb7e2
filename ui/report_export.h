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
    OutputFormat rendering;  // its file type in the table of formats is the dialog's filter
};

/// In the order the save dialog lists them; the plain text is the `report` format without
/// colour.
inline constexpr std::array<SaveFormatInfo, 4> SaveFormats = {{
    {SaveFormat::PlainText, OutputFormat::Report},
    {SaveFormat::Html, OutputFormat::Html},
    {SaveFormat::Rtf, OutputFormat::Rtf},
    {SaveFormat::JsonLines, OutputFormat::JsonLines},
}};

/// The save dialog's filters: the formats' file types, "HTML (*.html *.htm)".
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
