#pragma once
// The one error box of the program: every command that fails shows its message here and the
// program goes on running.

#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>

class QWidget;

namespace clausemill {

/// The box's caption, the program's title: the executable's file name without its folder and
/// without everything from its first period on, every character after the first in lower case
/// ("/usr/bin/Clause.Mill.bin" -> "Clause").
QString ErrorBoxCaption(const QString& executablePath);

/// The box's text: the message (UTF-8), with a period appended when its last character's
/// code is above the period's. An empty message stays empty.
QString ErrorBoxText(std::string_view message);

/// Shows a modal critical box with an OK button, captioned after the running executable, and
/// returns when the user has closed it. details, when given, is the box's informative text
/// under the message: the cause, and what to do about it (UTF-8; written as ErrorBoxText
/// writes the message, its first letter made a capital).
void ShowErrorBox(QWidget* parent, std::string_view message, std::string_view details = {});

/// An error whose box tells more than its message: the message stays the box's text, details
/// become its informative text.
class ExplainedError : public std::runtime_error {
public:
    ExplainedError(const std::string& message, std::string details)
        : std::runtime_error(message), details_(std::move(details)) {}
    const std::string& details() const { return details_; }

private:
    std::string details_;
};

}  // namespace clausemill
