#pragma once

namespace clausemill {

/// Qt's own dialogs keep their state (the file dialog its folders and history) in
/// QtProject.conf, written when a dialog is destroyed. The window keeps nothing between
/// sessions, so this points Qt's user settings below /dev/null, where no file can ever be
/// made: nothing is read from earlier sessions and nothing is written. Call it before the
/// first dialog is made.
void KeepNoQtSettings();

}  // namespace clausemill
