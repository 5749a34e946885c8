/*
 * Turns the command-line arguments into a StartFile and acts on it once the window exists.
 * ParseStartFile removes every "--demo", accepts at most one remaining argument, and classifies it
 * by existence and by a .cap or .ccf suffix, recording the reason for any refusal in error.
 * OpenStartFile defers the action through a zero-delay timer, so it runs from the event loop after
 * the current startup code returns.
 */
#include "ui/StartFile.h"

#include "engine/TopLevelError.h"
#include "files/CaptureReview.h"
#include "ui/MainWindow.h"
#include "ui/MessagePresenter.h"
#include "ui/ProjectAndSettings.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace qv {

StartFile ParseStartFile(QStringList arguments)
{
    StartFile start;
    // Every "--demo" is removed, wherever it stands and however often it appears.
    start.demo = arguments.removeAll(QStringLiteral("--demo")) > 0;
    if (arguments.isEmpty())
        return start;
    // For example, "a.cap b.cap" or "-x" gives the usage error.
    if (arguments.size() > 1 || arguments.front().startsWith(QLatin1Char('-'))) {
        start.error = QStringLiteral("Usage: quorvane [FILE.cap | FILE.ccf] (or quorvane --help for the "
                                     "command-line monitor). Not understood: %1")
                          .arg(arguments.join(QLatin1Char(' ')));
        return start;
    }
    const QFileInfo info(arguments.front());
    start.path = info.absoluteFilePath();
    // The suffix is lowercased so "LOG.CAP" counts as a capture file.
    const QString suffix = info.suffix().toLower();
    if (!info.exists())
        start.error = QStringLiteral("File %1 does not exist.").arg(start.path);
    else if (!info.isFile())
        start.error = QStringLiteral("%1 is not a file.").arg(start.path);
    else if (suffix == QLatin1String("cap"))
        start.kind = StartFile::Capture;
    else if (suffix == QLatin1String("ccf"))
        start.kind = StartFile::Project;
    else
        start.error = QStringLiteral("%1 is neither a capture file (.cap) nor a configuration file (.ccf).")
                          .arg(start.path);
    return start;
}

void OpenStartFile(TfrmMain& window, TProjectAndSettings& settings, const StartFile& file)
{
    // No file and no error means there is nothing to do.
    if (file.kind == StartFile::None && file.error.isEmpty())
        return;
    QPointer<TfrmMain> target(&window);
    // The window is the timer's context, so the call is dropped if the window is destroyed first.
    // file is copied into the lambda, while settings must outlive the timer.
    QTimer::singleShot(0, &window, [target, &settings, file] {
        RunGuarded([&] {
            if (!file.error.isEmpty())
                ShowMessage(target, file.error);
            else if (file.kind == StartFile::Capture)
                target->Review().ReviewCaptureFile(file.path);
            else
                settings.OpenProjectFile(file.path);
        });
    });
}

} // namespace qv
