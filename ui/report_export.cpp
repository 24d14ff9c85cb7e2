/*
 * Settles the name and format of a saved report and writes it. The suffixes are read out of each
 * rendering's filter string, so that string decides both the filter offered and the format a file
 * name stands for. ResolveSaveName yields the path and format that SaveReport takes, and
 * SaveReport renders the parsed text anew with the abbreviations and widened breaks kept in the
 * ParsedReport.
 */
#include "ui/report_export.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "ui/parsed_report.h"
#include "ui/whole_file.h"

namespace clausemill {

namespace {

const SaveFormatInfo& infoOf(SaveFormat format) {
    for (const SaveFormatInfo& info : SaveFormats) {
        if (info.format == format) return info;
    }
    return SaveFormats.front();
}

QString filterOf(const SaveFormatInfo& info) {
    const std::string_view type = InfoOf(info.rendering).fileType;
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

/// The suffixes of a filter's patterns, "HTML (*.html *.htm)" -> html, htm; the first is the one
/// a name without a suffix gets.
QStringList suffixesOf(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList suffixes;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(filter)) {
        suffixes << match.captured(1);
    }
    return suffixes;
}

}  // namespace

QStringList SaveFilters() {
    QStringList filters;
    for (const SaveFormatInfo& info : SaveFormats) filters << filterOf(info);
    return filters;
}

std::optional<SaveFormat> SaveFormatOfName(const QString& path) {
    // Only the part after the last dot counts, in lower case, so "a.HTML" is looked up as "html"
    // and the filters' own suffixes must be lower case to match. A name without a suffix gives an
    // empty string, which no pattern yields. If two formats shared a suffix, the earlier in
    // SaveFormats would win.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const SaveFormatInfo& info : SaveFormats) {
        if (suffixesOf(filterOf(info)).contains(suffix)) return info.format;
    }
    return std::nullopt;
}

std::pair<QString, SaveFormat> ResolveSaveName(const QString& path, int filterIndex) {
    // An index outside the list, such as -1, is brought to the nearest end.
    const SaveFormatInfo& chosen =
        SaveFormats[static_cast<std::size_t>(std::clamp(filterIndex, 0, static_cast<int>(SaveFormats.size()) - 1))];
    // A known suffix outranks the chosen filter. Only a name with no suffix is extended; one with
    // an unknown suffix, like "notes.v2", stays as typed and takes the filter's format.
    if (const std::optional<SaveFormat> named = SaveFormatOfName(path)) return {path, *named};
    if (QFileInfo(path).suffix().isEmpty()) {
        return {path + QLatin1Char('.') + suffixesOf(filterOf(chosen)).value(0), chosen.format};
    }
    return {path, chosen.format};
}

// The names the command line gives: the file as given (the window is given full paths), or
// "sample text"; an edited text is no longer the file's.
RenderOptions RenderOptionsOf(const ParsedReport& parse) {
    RenderOptions options;
    options.color = false;
    options.title = parse.inputPath.isEmpty() ? std::string("sample text")
                                              : QFile::encodeName(parse.inputPath).toStdString();
    if (parse.inputEdited) options.title += ", edited";
    options.abbreviationSource = parse.abbreviationSource;
    options.abbreviationCount = parse.abbreviations ? parse.abbreviations->Count() : 0;
    return options;
}

void SaveReport(const ParsedReport& parse, SaveFormat format, const QString& path) {
    // parse.abbreviations must be set here, though RenderOptionsOf accepts a null one and counts
    // it as 0.
    const std::unique_ptr<Rendering> rendering =
        MakeRendering(infoOf(format).rendering, RenderOptionsOf(parse));
    WholeFile file(path);
    RenderText(parse.text, *parse.abbreviations, *rendering, parse.widenedBreaks,
               [&](std::string_view piece) { file.write(piece); });
    // Comes last, so an exception thrown while rendering or writing leaves the function before the
    // commit.
    file.commit();
}

}  // namespace clausemill
