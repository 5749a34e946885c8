/*
 * Converts between TColor values, which keep red in the low byte, and QColor. It also fills a
 * combo box with named colours, each shown with a framed swatch and holding its TColor as item
 * data for SetColor and Color.
 */
#include "ui/ColorBox.h"

#include <QPainter>
#include <QPixmap>

namespace qv {
namespace {

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    // A frame keeps white (and other pale colours) visible on the list.
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

QColor ColorFromTColor(TColor color)
{
    // Example: 0x0000FF gives red 255, green 0, blue 0, and 0xFF0000 gives pure blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor TColorFromColor(const QColor& color)
{
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    for (const QString& name : QColor::colorNames()) {
        const QColor color = QColor::fromString(name);
        // The item data is the TColor, which SetColor searches for and Color reads back.
        addItem(Swatch(color), name, TColorFromColor(color));
    }
}

TColorBox::TColorBox(const std::vector<TNamedColor>& colors, QWidget* parent) : QComboBox(parent)
{
    for (const TNamedColor& color : colors)
        addItem(Swatch(ColorFromTColor(color.value)), QString::fromLatin1(color.name), color.value);
}

void TColorBox::SetColor(TColor color)
{
    // A colour the list lacks is inserted at the top under its "#rrggbb" name, so Color returns it
    // unchanged.
    int index = findData(color);
    if (index < 0) {
        const QColor qcolor = ColorFromTColor(color);
        insertItem(0, Swatch(qcolor), qcolor.name(), color);
        index = 0;
    }
    setCurrentIndex(index);
}

TColor TColorBox::Color() const
{
    return TColor(currentData().toInt());
}

} // namespace qv
