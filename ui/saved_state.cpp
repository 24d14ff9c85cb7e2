/*
 * Redirects user-scope QSettings in both formats; QSettings objects that already exist keep their
 * old paths.
 */
#include "ui/saved_state.h"

#include <QSettings>

namespace clausemill {

void KeepNoQtSettings() {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
}

}  // namespace clausemill
