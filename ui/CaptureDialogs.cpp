#include "ui/CaptureDialogs.h"

#include <QFileDialog>

namespace qv {

QString ChooseCaptureFile(QWidget* parent, const QString& proposedFile, const QString& startFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Open capture file"), startFolder,
                       QStringLiteral("Capture file (*.cap)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);   // a new file is created at open
    dialog.setDefaultSuffix(QStringLiteral("cap"));
    if (!proposedFile.isEmpty())
        dialog.selectFile(proposedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace qv
