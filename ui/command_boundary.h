#pragma once
// What every command of the window does around its work: the wait cursor while it may take
// long, and one boundary that shows an error once and lets no exception travel on into Qt's
// event handling.

#include <QGuiApplication>
#include <QWidget>
#include <exception>

#include "ui/error_box.h"

namespace clausemill {

/// Shows the wait cursor while it lives; restores it on any exit, so an error box that
/// follows gets the normal pointer.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Runs command; an error ends it where it arose, leaves what was done in place and is shown
/// in the error box over window.
template <typename Command>
void RunCommand(QWidget* window, Command&& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowErrorBox(window, error.what());
    }
}

}  // namespace clausemill
