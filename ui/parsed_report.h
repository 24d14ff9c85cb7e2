#pragma once
// What the report in the view was made from: one "Parse text" as the window ran it. The
// trace, the tooltips, saving, printing and the statistics all read it; it is never changed
// once made, so the commands share it without copies.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/parse_run.h"

namespace clausemill {

struct ParsedReport {
    /// The parsed text, UTF-8 with CR LF line breaks.
    std::string text;
    /// The CR LF pairs of text that stand for a lone LF or CR of the loaded file (see
    /// WidenedLineBreaks), while the text was that file unedited; otherwise empty, and every
    /// line break counts as it stands in the input pane.
    std::vector<std::int64_t> widenedBreaks;
    std::shared_ptr<const AbbreviationList> abbreviations;
    /// Where the list came from, as the statistics name it: "built-in", "Abbrev1.txt", the file.
    std::string abbreviationSource;
    /// What the text was: the loaded file's path, empty for the sample; and whether it was
    /// edited since.
    QString inputPath;
    bool inputEdited = false;
    /// The stretch of text each report line stands for, and what each line is (see RunParse).
    std::vector<SourceSpan> lineSources;
    std::vector<ReportLineKind> lineKinds;
    /// Whether the run wrote its whole report (the pane did not fill up).
    bool complete = false;
    QDateTime finishedAt;
    double milliseconds = 0;
    /// The input pane's characters as parsed (QTextDocument::characterCount()): the size the
    /// parse's time is a rate of.
    std::int64_t inputCharacters = 0;
};

}  // namespace clausemill
