#pragma once

// "Font ..." of the Options menu (FontDialog1): Qt's font dialog with a text
// colour among its effects and an "&Apply" button, so the user can try a
// font on the panels before closing the dialog.

#include <QColor>
#include <QFont>
#include <QFontDialog>

#include <functional>

class QPushButton;

namespace qv {

class TColorBox;

// What the dialog hands over: the font and the colour of its text.
struct TFontChoice {
    QFont font;
    QColor color;
};
using FontApply = std::function<void(const TFontChoice&)>;

class TFontDialog : public QFontDialog {
    Q_OBJECT
public:
    // Preset to start; apply receives the current choice at each click of
    // "&Apply".
    TFontDialog(const TFontChoice& start, FontApply apply, QWidget* parent = nullptr);

    // The font and colour shown now, and those taken by OK.
    TFontChoice CurrentChoice() const;
    TFontChoice SelectedChoice() const;

    TColorBox* cbxColor = nullptr;
    QPushButton* btnApply = nullptr;

private:
    void FontDialog1Apply();
    void ShowColourInSample();

    FontApply m_apply;
};

// mniFontClick: runs the dialog preset to start and gives the choice to
// apply on OK and on each Apply. The font is not stored.
void RunFontDialog(QWidget* parent, const TFontChoice& start, const FontApply& apply);

// The chosen font, and its colour as the text colour, for one panel; the
// panel's other colours (its background) stay as they are.
void GiveFont(QWidget& panel, const TFontChoice& choice);

} // namespace qv
