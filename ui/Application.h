#pragma once

// The application object of the desktop program. No error may unwind out of
// an event handler into Qt's event loop: every event is delivered under a
// guard that hands what escapes to the top-level error handler.

#include <QApplication>

class QWidget;

namespace qv {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The main window's error handler: serial-port errors and user messages are
// shown in a plain message box owned by owner; anything else, a settings-file
// write failure included, is dropped without a message. Saving a
// configuration and the Properties command report their write failures
// themselves.
void InstallWindowErrorHandler(QWidget* owner);

} // namespace qv
