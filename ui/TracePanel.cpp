#include "ui/TracePanel.h"

#include "ui/DesignFont.h"

namespace qv {

TTracePanel::TTracePanel(QWidget* parent)
    : TLineView(QStringLiteral("Memo1"), DefaultFont(), parent)
{
    setStatusTip(QStringLiteral("Action list"));
    setToolTip(QStringLiteral("Action list"));
}

QFont TTracePanel::DefaultFont()
{
    // "Liberation Sans" has the measures of "Arial", "Nimbus Sans" nearly.
    return DesignFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                       QStringLiteral("DejaVu Sans")},
                      QFont(QStringLiteral("Sans Serif")), QFont::SansSerif);
}

} // namespace qv
