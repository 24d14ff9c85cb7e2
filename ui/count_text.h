#pragma once
// A count in the window's words: "1 paragraph", "12,345 paragraphs", the number with the
// locale's digit grouping. No translator is installed, so "%n" would not choose the singular:
// each text comes in both forms.

#include <QString>
#include <cstdint>

namespace clausemill {

/// one or many, each holding "%1", with %1 the count as the locale writes it: one for a count
/// of 1, many for every other count (0 included).
QString CountText(std::int64_t count, const QString& one, const QString& many);

}  // namespace clausemill
