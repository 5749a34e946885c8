#pragma once

// The application object of the desktop program. No error may unwind out of
// an event handler into Qt's event loop: every event is delivered under a
// guard that hands what escapes to the top-level error handler.

#include <QApplication>
#include <QString>

class QWidget;

namespace qv {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The help file named to the help viewer.
    void SetHelpFile(const QString& name) { m_helpFile = name; }
    const QString& HelpFile() const { return m_helpFile; }

private:
    QString m_helpFile;
};

// The main window's error handler: serial-port errors, user messages and
// settings-file write failures are shown in a plain message box owned by
// owner; anything else is dropped without a message.
void InstallWindowErrorHandler(QWidget* owner);

} // namespace qv
