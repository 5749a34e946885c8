#include "ui/DockPanels.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace qv {

TDockPanel::TDockPanel(const QString& caption, const QString& name, QWidget* parent)
    : QDockWidget(caption, parent)
{
    setObjectName(name);
}

void TDockPanel::closeEvent(QCloseEvent* event)
{
    if (!CollapsesOnClose()) {
        QDockWidget::closeEvent(event);
        return;
    }
    event->ignore();
    emit collapseRequested(this);
}

TEdgeTab::TEdgeTab(const QString& caption, Qt::Orientation orientation, QWidget* parent)
    : QToolButton(parent)
    , m_orientation(orientation)
{
    setText(caption);
    setToolTip(caption);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
}

QSize TEdgeTab::sizeHint() const
{
    const QSize size = QToolButton::sizeHint();
    return m_orientation == Qt::Vertical ? size.transposed() : size;
}

void TEdgeTab::paintEvent(QPaintEvent* event)
{
    if (m_orientation == Qt::Horizontal) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.rotate(90);
    painter.translate(0, -width());
    option.rect = QRect(0, 0, height(), width());
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

TDockEdgeStrip::TDockEdgeStrip(QMainWindow& window, Qt::DockWidgetArea edge)
    : QToolBar(&window)
    , m_window(window)
    , m_edge(edge)
{
    const bool right = edge == Qt::RightDockWidgetArea;
    setObjectName(right ? QStringLiteral("CollapsedRight") : QStringLiteral("CollapsedBottom"));
    setWindowTitle(QStringLiteral("Collapsed panels"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(12, 12));
    setContentsMargins(0, 0, 0, 0);
    // The strip comes and goes with its tabs, never by the user's choice.
    toggleViewAction()->setVisible(false);
    m_window.addToolBar(right ? Qt::RightToolBarArea : Qt::BottomToolBarArea, this);
    hide();
}

void TDockEdgeStrip::Collapse(TDockPanel* panel)
{
    if (panel->isFloating())
        panel->setFloating(false);
    if (m_window.dockWidgetArea(panel) != m_edge)
        m_window.addDockWidget(m_edge, panel);
    panel->hide();
    if (Holds(panel))
        return;
    auto* tab = new TEdgeTab(panel->windowTitle(), orientation(), this);
    tab->setObjectName(panel->objectName() + QStringLiteral("Tab"));
    connect(tab, &QToolButton::clicked, this, [this, panel] { Restore(panel); });
    m_tabActions.insert(panel, addWidget(tab));
    panel->installEventFilter(this);
    show();
}

void TDockEdgeStrip::Restore(TDockPanel* panel)
{
    RemoveTab(panel);
    panel->show();
    panel->raise();
}

TEdgeTab* TDockEdgeStrip::TabOf(const TDockPanel* panel) const
{
    QAction* action = m_tabActions.value(panel);
    return action ? qobject_cast<TEdgeTab*>(widgetForAction(action)) : nullptr;
}

void TDockEdgeStrip::RemoveTab(TDockPanel* panel)
{
    if (!Holds(panel))
        return;
    panel->removeEventFilter(this);
    // The action owns the tab; both go once the tab's click has returned.
    QAction* action = m_tabActions.take(panel);
    removeAction(action);
    action->deleteLater();
    if (m_tabActions.isEmpty())
        hide();
}

bool TDockEdgeStrip::eventFilter(QObject* watched, QEvent* event)
{
    // A collapsed panel opened some other way (its view action, a command)
    // is no longer collapsed.
    if (event->type() == QEvent::Show)
        RemoveTab(static_cast<TDockPanel*>(watched));
    return QToolBar::eventFilter(watched, event);
}

} // namespace qv
