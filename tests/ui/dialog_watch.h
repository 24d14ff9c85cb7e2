#pragma once
// Lets window tests meet the program's modal dialogs without blocking: while a DialogWatch
// lives, every message box that appears is recorded and closed with its OK button, and a file
// dialog is handed to a test's own handler. It polls from a timer, which runs inside the
// dialog's own event loop.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace clausemill::uitest {

struct SeenBox {
    QString title;
    QString text;
    QString informative;  // the informative text under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat textFormat = Qt::AutoText;
    bool modal = false;
};

class DialogWatch {
public:
    DialogWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    /// Called with each file dialog that is shown; it must accept or reject the dialog.
    void onFileDialog(std::function<void(QFileDialog*)> handler) {
        fileDialogHandler_ = std::move(handler);
    }
    /// Called with each message box that is shown, after it is recorded; it must close the box.
    /// Without one, a box is closed with its OK button, or rejected.
    void onBox(std::function<void(QMessageBox*)> handler) { boxHandler_ = std::move(handler); }

    std::vector<SeenBox> boxes;
    int fileDialogsSeen = 0;

private:
    void poll() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                boxes.push_back({box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                                 box->standardButtons(), box->textFormat(), box->isModal()});
                if (boxHandler_) {
                    boxHandler_(box);
                } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    box->reject();
                }
            } else if (auto* dialog = qobject_cast<QFileDialog*>(window)) {
                ++fileDialogsSeen;
                if (fileDialogHandler_) {
                    fileDialogHandler_(dialog);
                } else {
                    dialog->reject();
                }
            }
        }
    }

    QTimer timer_;
    std::function<void(QFileDialog*)> fileDialogHandler_;
    std::function<void(QMessageBox*)> boxHandler_;
};

}  // namespace clausemill::uitest
