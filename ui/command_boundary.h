#pragma once
// What every command of the window does around its work: the wait cursor while it may take
// long, and one boundary that shows an error once and lets no exception travel on into Qt's
// event handling.

#include <QGuiApplication>
#include <QWidget>
#include <exception>
#include <new>
#include <string>

#include "parsing/text_file.h"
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
/// in the error box over window, with its cause where the error tells one. Running out of
/// memory is told in words: "Not enough memory to " and what the command was doing ("parse
/// the text").
template <typename Command>
void RunCommand(QWidget* window, const char* doing, Command&& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(window, std::string("Not enough memory to ") + doing);
    } catch (const FileOpenError& error) {
        ShowErrorBox(window, error.what(), error.reason());
    } catch (const ExplainedError& error) {
        ShowErrorBox(window, error.what(), error.details());
    } catch (const std::exception& error) {
        ShowErrorBox(window, error.what());
    }
}

}  // namespace clausemill
