/*
 * Runs a file dialog modally and returns its first selected file, or an empty string.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace qv {

QString RunForOneFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace qv
