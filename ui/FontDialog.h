#pragma once

// "Font ..." of the Options menu: a font dialog with an "&Apply" button, so
// the user can try a font on the panels before closing the dialog.

#include <QFont>

#include <functional>
#include <memory>

class QFontDialog;
class QPushButton;
class QWidget;

namespace qv {

// The dialog as mniFontClick shows it, preset to font; apply receives the
// dialog's current font at each click of "&Apply".
std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const QFont& font,
                                            const std::function<void(const QFont&)>& apply);
QPushButton* ApplyButtonOf(QFontDialog& dialog);

// mniFontClick: runs the dialog preset to font and gives the chosen font to
// apply on OK and on each Apply. The font is not stored.
void RunFontDialog(QWidget* parent, const QFont& font, const std::function<void(const QFont&)>& apply);

} // namespace qv
