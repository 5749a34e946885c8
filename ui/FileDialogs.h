#pragma once

// Running a file dialog for one file.

#include <QString>

class QFileDialog;

namespace qv {

// Shows the dialog modally; answers the first file chosen, or an empty text
// when the user cancels.
QString RunForOneFile(QFileDialog& dialog);

} // namespace qv
