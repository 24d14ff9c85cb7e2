// The program: `clausemill [FILE]` opens the window, on FILE if given; --help and --version
// answer in the terminal without opening it.

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/program_arguments.h"

namespace {

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

int answer(clausemill::ProgramArguments::Action action) {
    const std::string text = action == clausemill::ProgramArguments::Action::Help
                                 ? clausemill::ProgramHelp()
                                 : clausemill::ProgramVersion();
    std::fputs(text.c_str(), stdout);
    return 0;
}

// A usage error is told on standard error with status 2; 0 when the arguments are good.
int refuseBadArguments(const clausemill::ProgramArguments& arguments) {
    if (arguments.action != clausemill::ProgramArguments::Action::UsageError) return 0;
    std::fprintf(stderr, "clausemill: %s\nTry 'clausemill --help'.\n", arguments.error.c_str());
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    using Action = clausemill::ProgramArguments::Action;
    // Before Qt starts, which needs a display: --help, --version and every bad argument.
    const std::vector<std::string_view> given = argumentsOf(argc, argv);
    if (const Action early = clausemill::EarlyAction(given); early != Action::Window) {
        return answer(early);
    }
    if (const int status = refuseBadArguments(clausemill::ReadProgramArguments(given))) {
        return status;
    }
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    const clausemill::ProgramArguments arguments =
        clausemill::ReadProgramArguments(argumentsOf(argc, argv));
    if (const int status = refuseBadArguments(arguments)) return status;
    if (arguments.action != Action::Window) return answer(arguments.action);

    // Ties the window to the installed clausemill.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("clausemill"));
    clausemill::MainFrame window;
    window.show();
    if (arguments.file) {
        // Once the window shows, so an error box has it to stand over.
        const QString file = QFile::decodeName(QByteArray::fromStdString(*arguments.file));
        QTimer::singleShot(0, &window, [&window, file] { window.Form1->openFile(file); });
    }
    return app.exec();
}
