#include "ui/DataDisplay.h"

#include "ui/DesignFont.h"

#include <QFontDatabase>

namespace qv {

TDataDisplay::TDataDisplay(QWidget* parent) : TLineView(QStringLiteral("lbxComms"), DefaultFont(), parent)
{
    SetDisplayOnly(true);
}

QFont TDataDisplay::DefaultFont()
{
    // "Liberation Mono" has the measures of "Courier New".
    return DesignFont({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Nimbus Mono PS")},
                      QFontDatabase::systemFont(QFontDatabase::FixedFont), QFont::TypeWriter);
}

void TDataDisplay::EndUpdate()
{
    TLineView::EndUpdate();
    if (m_scrollPending)
        ScrollToEnd();
}

void TDataDisplay::ScrollToEnd()
{
    // Inside an update the scroll range is not known yet: scroll at its end.
    m_scrollPending = Updating();
    if (m_scrollPending || !Following())
        return;
    if (Interactive() && !HasSelection() && LineCount() > 0) {
        const qsizetype last = LineCount() - 1;
        SetCaretPosition({last, Line(last).size()});
    }
    FollowEnd();
}

} // namespace qv
