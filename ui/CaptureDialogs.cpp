/*
 * Runs the two capture-file dialogs. Each one builds a Qt file dialog limited to .cap files,
 * starting in the given folder with the proposed file selected, and hands it to RunForOneFile for
 * the chosen path.
 */
#include "ui/CaptureDialogs.h"

#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace qv {

QString ChooseCaptureFile(QWidget* parent, const QString& proposedFile, const QString& startFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Open capture file"), startFolder,
                       QStringLiteral("Capture file (*.cap)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile together with AcceptOpen lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);   // a new file is created at open
    // A name typed without a suffix gets ".cap" added.
    dialog.setDefaultSuffix(QStringLiteral("cap"));
    if (!proposedFile.isEmpty())
        dialog.selectFile(proposedFile);
    return RunForOneFile(dialog);
}

QString ChooseReviewFile(QWidget* parent, const QString& proposedFile, const QString& startFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Review capture file"), startFolder,
                       QStringLiteral("Capture file (*.cap)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that is already there, since a review reads it.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!proposedFile.isEmpty())
        dialog.selectFile(proposedFile);
    return RunForOneFile(dialog);
}

} // namespace qv
