// The program: one window, the event loop, and nothing read from the command line.

#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);  // Qt needs argc and argv; the program reads neither
    // Ties the window to the installed clausemill.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("clausemill"));
    clausemill::TForm1 Form1;
    Form1.show();
    return app.exec();
}
