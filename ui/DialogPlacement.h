#pragma once

// Where the dialogs reopen: each dialog's last position is kept per user in
// QSettings("Zebrik", "Quorvane"), one group per dialog ("Properties",
// "DeviceParams", "MonitorModeDlg", "QuickStart", "SendString"); the
// highlighter editor keeps its position, size and window state under
// QSettings("Zebrik", "Kestrava"), group "Highlighter".

#include <QString>

class QWidget;

namespace qv {

struct TDialogPlacement {
    QString Application;   // "Quorvane" or "Kestrava"
    QString Section;       // the dialog's group
    bool WithWindowState = false; // the window state and size too
};

inline TDialogPlacement DialogPlacement(const QString& section)
{
    return {QStringLiteral("Quorvane"), section, false};
}
inline TDialogPlacement HighlighterPlacement()
{
    return {QStringLiteral("Kestrava"), QStringLiteral("Highlighter"), true};
}

// Moves the window to its stored position (when that point is still on a
// screen) and, where kept, gives it its stored size and window state.
void RestorePlacement(QWidget& window, const TDialogPlacement& placement);
void SavePlacement(const QWidget& window, const TDialogPlacement& placement);

} // namespace qv
