#pragma once

// A file named on the desktop program's command line, as a file manager
// passes it: "quorvane FILE.cap" reviews a capture file, "quorvane FILE.ccf"
// opens a project; "--demo" beside it (or alone) runs the demo. Anything
// else is told in a message box and the window starts as usual.

#include <QString>
#include <QStringList>

namespace qv {

class TfrmMain;
class TProjectAndSettings;

struct StartFile {
    enum Kind { None, Capture, Project };
    Kind kind = None;
    QString path;  // absolute
    QString error; // why the arguments cannot be followed; empty when they can
    bool demo = false; // "--demo" was given
};

// arguments: the command line without the program's name (Qt's own options
// already taken out).
StartFile ParseStartFile(QStringList arguments);

// Once the window is up and has read its settings: reviews or opens the
// file, or shows the error.
void OpenStartFile(TfrmMain& window, TProjectAndSettings& settings, const StartFile& file);

} // namespace qv
