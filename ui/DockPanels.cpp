/*
 * Implements dock panels that collapse instead of closing, a maximizer that lets one panel at a
 * time fill the window, and edge strips that hold collapsed panels as tabs. A panel with a home
 * edge turns its close into a collapseRequested signal. The maximizer listens to each added
 * panel's maximize, collapse and float signals, hides the other visible widgets and records docked
 * sizes to put back. A strip docks a collapsing panel at its edge, hides it and adds a tab;
 * clicking the tab, or showing the panel any other way, removes the tab again.
 */
#include "ui/DockPanels.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <utility>

namespace qv {

TDockPanel::TDockPanel(const QString& caption, const QString& name, QWidget* parent)
    : QDockWidget(caption, parent)
{
    // The object name also prefixes the names AddCaptionButtons gives the caption and its buttons:
    // a panel named "Log" gets "LogCaption" and "LogMaximize".
    setObjectName(name);
}

namespace {

QToolButton* CaptionButton(QWidget* caption, const QString& name, QStyle::StandardPixmap icon,
                           const QString& tip)
{
    auto* button = new QToolButton(caption);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(caption->style()->standardIcon(icon));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(tip);
    // NoFocus keeps a click on a caption button from taking focus away from the panel's contents.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

bool IsSideArea(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

} // namespace

void TDockPanel::AddCaptionButtons()
{
    // The caption passes the mouse events it does not use to the panel, so
    // the panel is still dragged and floated by it.
    auto* caption = new QWidget(this);
    caption->setObjectName(objectName() + QStringLiteral("Caption"));
    auto* layout = new QHBoxLayout(caption);
    layout->setContentsMargins(4, 1, 1, 1);
    layout->setSpacing(0);
    auto* title = new QLabel(windowTitle(), caption);
    connect(this, &QDockWidget::windowTitleChanged, title, &QLabel::setText);
    layout->addWidget(title, 1);

    m_maximizeButton = CaptionButton(caption, objectName() + QStringLiteral("Maximize"),
                                     QStyle::SP_TitleBarMaxButton, QStringLiteral("Maximize"));
    connect(m_maximizeButton, &QToolButton::clicked, this, [this] { emit maximizeClicked(this); });
    layout->addWidget(m_maximizeButton);
    // Maximize belongs to a docked panel only.
    connect(this, &QDockWidget::topLevelChanged, m_maximizeButton,
            [this](bool floating) { m_maximizeButton->setVisible(!floating); });

    // CollapsesOnClose is read only once, here, so the home edge must be set before this call or
    // no Hide button is made.
    if (CollapsesOnClose()) {
        QToolButton* hide = CaptionButton(caption, objectName() + QStringLiteral("Hide"),
                                          QStyle::SP_TitleBarCloseButton, QStringLiteral("Hide"));
        // Hide goes through close(), so closeEvent decides whether the panel collapses or closes.
        connect(hide, &QToolButton::clicked, this, &QWidget::close);
        layout->addWidget(hide);
    }
    setTitleBarWidget(caption);
}

void TDockPanel::ShowAsMaximized(bool maximized)
{
    // Panels without caption buttons have no Maximize button to update, so for them the call does
    // nothing.
    if (!m_maximizeButton)
        return;
    m_maximizeButton->setIcon(style()->standardIcon(maximized ? QStyle::SP_TitleBarNormalButton
                                                              : QStyle::SP_TitleBarMaxButton));
    m_maximizeButton->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

TDockMaximizer::TDockMaximizer(QMainWindow& window)
    : QObject(&window)
    , m_window(window)
{
}

void TDockMaximizer::Add(TDockPanel* panel)
{
    // Both the Maximize click and the later Restore click reach Toggle, which tells them apart by
    // m_maximized.
    connect(panel, &TDockPanel::maximizeClicked, this, &TDockMaximizer::Toggle);
    // The others come back before the maximized panel collapses or leaves.
    connect(panel, &TDockPanel::collapseRequested, this, [this](TDockPanel* p) {
        if (p == m_maximized)
            Restore();
    });
    connect(panel, &QDockWidget::topLevelChanged, this, [this, panel](bool floating) {
        if (floating && panel == m_maximized)
            Restore();
    });
}

void TDockMaximizer::Toggle(TDockPanel* panel)
{
    // This is read before Restore, which clears m_maximized.
    const bool restoreOnly = panel == m_maximized;
    // Any panel already maximized is restored first, so only one is maximized at a time and the
    // hidden widgets and sizes never pile up.
    Restore();
    if (restoreOnly)
        return;
    QList<QWidget*> others;
    if (m_window.centralWidget() && m_window.centralWidget() != panel)
        others << m_window.centralWidget();
    for (QDockWidget* dock : m_window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (dock->isFloating() || !dock->isVisible())
            continue;
        // Sizes are taken from every visible docked panel, the maximized one included, along the
        // axis the layout resizes: a right-hand dock 300 wide keeps 300, a bottom dock 200 high
        // keeps 200.
        m_sizes << DockSize{dock, IsSideArea(m_window.dockWidgetArea(dock)) ? dock->width() : dock->height()};
        if (dock != panel)
            others << dock;
    }
    for (QWidget* other : others) {
        // Only widgets visible now are recorded, so Restore does not show widgets the user had
        // already hidden.
        if (other->isVisible()) {
            m_hidden << other;
            other->hide();
        }
    }
    m_maximized = panel;
    panel->ShowAsMaximized(true);
}

void TDockMaximizer::Restore()
{
    if (m_maximized)
        m_maximized->ShowAsMaximized(false);
    m_maximized = nullptr;
    // std::exchange empties the lists before the loop, so a second Restore has nothing to redo;
    // entries whose widget has been deleted meanwhile read as null and are skipped.
    for (const QPointer<QWidget>& widget : std::exchange(m_hidden, {})) {
        if (widget)
            widget->show();
    }
    for (const DockSize& entry : std::exchange(m_sizes, {})) {
        // A dock that was floated after the maximize is left at the size it has.
        if (entry.dock && !entry.dock->isFloating()) {
            const bool side = IsSideArea(m_window.dockWidgetArea(entry.dock));
            m_window.resizeDocks({entry.dock}, {entry.size}, side ? Qt::Horizontal : Qt::Vertical);
        }
    }
}

void TDockPanel::closeEvent(QCloseEvent* event)
{
    if (!CollapsesOnClose()) {
        QDockWidget::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the panel from closing; hiding it is left to whoever handles
    // collapseRequested.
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
    // A vertical tab swaps the width and height of the horizontal hint, so a 60x20 caption becomes
    // a 20x60 tab.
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
    // Rotating by 90 degrees and then shifting by the width maps the horizontal drawing onto the
    // tall tab, with the text running top to bottom. The option's rectangle is given in the
    // rotated frame, which is why it is height by width.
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
    // Any edge other than the right one is set up as the bottom strip.
    setObjectName(right ? QStringLiteral("CollapsedRight") : QStringLiteral("CollapsedBottom"));
    setWindowTitle(QStringLiteral("Collapsed panels"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(12, 12));
    setContentsMargins(0, 0, 0, 0);
    // The strip comes and goes with its tabs, never by the user's choice.
    toggleViewAction()->setVisible(false);
    m_window.addToolBar(right ? Qt::RightToolBarArea : Qt::BottomToolBarArea, this);
    // The strip stays hidden until the first Collapse gives it a tab.
    hide();
}

void TDockEdgeStrip::Collapse(TDockPanel* panel)
{
    // A floating panel is docked first so that it returns to the strip's edge.
    if (panel->isFloating())
        panel->setFloating(false);
    if (m_window.dockWidgetArea(panel) != m_edge)
        m_window.addDockWidget(m_edge, panel);
    panel->hide();
    // A panel that is already collapsed keeps its single tab, and collapsing it again only hides
    // it.
    if (Holds(panel))
        return;
    // The tab takes the strip's orientation, so the right-hand strip gets vertical tabs.
    auto* tab = new TEdgeTab(panel->windowTitle(), orientation(), this);
    tab->setObjectName(panel->objectName() + QStringLiteral("Tab"));
    connect(tab, &QToolButton::clicked, this, [this, panel] { Restore(panel); });
    // addWidget returns the action that holds the tab; that action is the key RemoveTab and TabOf
    // use later.
    m_tabActions.insert(panel, addWidget(tab));
    panel->installEventFilter(this);
    show();
}

void TDockEdgeStrip::Restore(TDockPanel* panel)
{
    // The tab is removed before show(), so the filter's Show event finds nothing left to remove.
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
    // Both Restore and the Show filter call this; a panel without a tab returns here, so a second
    // call does nothing.
    if (!Holds(panel))
        return;
    panel->removeEventFilter(this);
    // The action owns the tab; both go once the tab's click has returned.
    QAction* action = m_tabActions.take(panel);
    removeAction(action);
    // deleteLater is used instead of delete because this can run inside the tab's own click
    // handler.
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
