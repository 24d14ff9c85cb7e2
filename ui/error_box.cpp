#include "ui/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace clausemill {

QString ErrorBoxCaption(const QString& executablePath) {
    QString title = QFileInfo(executablePath).fileName();
    if (const qsizetype period = title.indexOf(u'.'); period >= 0) title.truncate(period);
    if (title.isEmpty()) return title;
    return title.front() + title.sliced(1).toLower();
}

QString ErrorBoxText(std::string_view message) {
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    if (text.isEmpty()) return text;
    // The last character, not the last UTF-16 unit: a message may end in any character.
    char32_t last = text.back().unicode();
    if (text.size() >= 2 && text.back().isLowSurrogate() &&
        text.at(text.size() - 2).isHighSurrogate()) {
        last = QChar::surrogateToUcs4(text.at(text.size() - 2), text.back());
    }
    if (last > U'.') text += u'.';
    return text;
}

void ShowErrorBox(QWidget* parent, std::string_view message, std::string_view details) {
    QMessageBox box(QMessageBox::Critical, ErrorBoxCaption(QCoreApplication::applicationFilePath()),
                    ErrorBoxText(message), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a path such as "<a>.txt" is shown, not rendered
    if (QString more = ErrorBoxText(details); !more.isEmpty()) {
        more[0] = more[0].toUpper();
        // Plain text too: the box shows informative text in the format of its main text.
        box.setInformativeText(more);
    }
    box.exec();
}

}  // namespace clausemill
