#pragma once

// The colour picker of the Properties and Font dialogs, and the conversions
// between operating-system colour values and Qt colours.

#include "files/GlobalSettings.h"

#include <QColor>
#include <QComboBox>

#include <vector>

namespace qv {

// Operating-system colour values (red in the low byte) and Qt colours.
QColor ColorFromTColor(TColor color);
TColor TColorFromColor(const QColor& color);

struct TNamedColor {
    const char* name;
    TColor value;
};
// The colour names of the X11 colour database, for the highlighter editor.
const std::vector<TNamedColor>& X11Colors();

// A colour picker offering named colours (Qt's, unless a list is given); a
// colour that has no name is listed by its "#rrggbb" value so that it
// survives the dialog.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    TColorBox(const std::vector<TNamedColor>& colors, QWidget* parent = nullptr);
    void SetColor(TColor color);
    TColor Color() const;
};

} // namespace qv
