#pragma once
// A file dialog's name box has a completer whose list is a popup of its own, outside the
// dialog: when Return accepts the dialog while the list shows, the list stays on screen and
// takes the next key press away from the window. Every file dialog kept for the window's
// life is closed through this, which closes those lists with it.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace clausemill {

/// Shows dialog modally and returns its result, with no completer list of it left open; when
/// one was, the window the dialog stands over is made active again.
inline int ExecWithoutLeftoverPopups(QDialog& dialog) {
    const int result = dialog.exec();
    // A completer's list is a window of its own whose focus goes to the name box it serves.
    // Asking a completer for its list would make one where there is none.
    bool closedAList = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* list = qobject_cast<QAbstractItemView*>(window);
        if (list && list->isVisible() && list->windowType() == Qt::Popup &&
            dialog.isAncestorOf(list->focusProxy())) {
            list->hide();
            closedAList = true;
        }
    }
    // The keys go back to the window the dialog stood over, not to the list that had them.
    QWidget* owner = dialog.parentWidget();
    if (owner && closedAList) owner->window()->activateWindow();
    return result;
}

}  // namespace clausemill
