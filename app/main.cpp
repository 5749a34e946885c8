// Program entry: the desktop monitor with its main window (optionally on a
// capture file to review or a project to open), or the headless front end.

#include "app/DemoPeers.h"
#include "app/DemoWindow.h"
#include "app/HeadlessMonitor.h"
#include "ui/Application.h"
#include "ui/MacroCommands.h"
#include "ui/MainWindow.h"
#include "ui/ProjectAndSettings.h"
#include "ui/StartFile.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>

#include <exception>
#include <memory>

namespace {

int runDesktop(int argc, char** argv)
{
    qv::TApplication app(argc, argv);
    // Ties the window to the installed desktop entry (its icon on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // Without a desktop session there may be no icon theme in force.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    // The demo's far ends outlive the window that monitors them.
    const qv::StartFile startFile = qv::ParseStartFile(QCoreApplication::arguments().mid(1));
    std::unique_ptr<qv::DemoPeers> demo;
    if (startFile.demo) {
        try {
            demo = std::make_unique<qv::DemoPeers>();
        } catch (const std::exception& error) {
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromLocal8Bit(error.what()));
            return 1;
        }
    }

    qv::TfrmMain frmMain;
    qv::TProjectAndSettings& settings = qv::InstallProjectAndSettings(frmMain);
    qv::InstallMacroCommands(frmMain);
    if (demo)
        qv::InstallDemo(frmMain, *demo);
    frmMain.show();
    // A capture file or project named on the command line (as a file
    // manager opens one).
    qv::OpenStartFile(frmMain, settings, startFile);
    return app.exec();
}

// The headless front end never creates a QApplication: it runs without a
// display.
int runHeadless(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qv::RunHeadless(QCoreApplication::arguments());
}

} // namespace

int main(int argc, char** argv)
{
    // The same name and version for both front ends.
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    if (qv::IsHeadlessCommandLine(argc, argv))
        return runHeadless(argc, argv);
    return runDesktop(argc, argv);
}
