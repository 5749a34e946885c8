/*
 * Picks the first installed family from a list of preferences, or else the fallback font, then
 * sets the style hint and an 8-point size.
 */
#include "ui/DesignFont.h"

#include <QFontDatabase>

namespace qv {

QFont DesignFont(const QStringList& families, const QFont& fallback, QFont::StyleHint hint)
{
    const QStringList present = QFontDatabase::families();
    QFont font = fallback;
    for (const QString& family : families) {
        if (present.contains(family)) {
            font = QFont(family);
            break;
        }
    }
    // The hint and the size apply to the fallback font as well.
    font.setStyleHint(hint);
    font.setPointSize(8);
    return font;
}

} // namespace qv
