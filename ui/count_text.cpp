/*
 * Compares with exactly 1, then puts the locale-formatted number in place of %1.
 */
#include "ui/count_text.h"

#include <QLocale>

namespace clausemill {

QString CountText(std::int64_t count, const QString& one, const QString& many) {
    return (count == 1 ? one : many).arg(QLocale().toString(static_cast<qlonglong>(count)));
}

}  // namespace clausemill
