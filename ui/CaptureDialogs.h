#pragma once

// The dialogs of "Open capture file ..." (the window hands it to
// CaptureController::SetFileChooser) and "Review capture file ...".

#include <QString>

class QWidget;

namespace qv {

// Asks for a capture file, starting in startFolder and proposing
// proposedFile; the file need not exist. Returns the chosen path, or an empty
// text when the user cancels.
QString ChooseCaptureFile(QWidget* parent, const QString& proposedFile, const QString& startFolder);

// Asks for an existing capture file to review, as above.
QString ChooseReviewFile(QWidget* parent, const QString& proposedFile, const QString& startFolder);

} // namespace qv
