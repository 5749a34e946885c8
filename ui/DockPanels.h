#pragma once

// Dock panels that cannot be closed for good. Closing such a panel (by its
// caption button, its view action or while it floats) docks it back at its
// home edge in collapsed form: a tab on a thin strip along that edge of the
// main window, which opens the panel again when clicked.
//
// A panel may also carry a caption of its own with a Maximize button (and a
// Hide button when it collapses): maximized, it has the window's panel area
// to itself until the same button, now Restore, brings the others back.

#include <QDockWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

class QMainWindow;

namespace qv {

class TDockPanel : public QDockWidget {
    Q_OBJECT
public:
    TDockPanel(const QString& caption, const QString& name, QWidget* parent = nullptr);

    // The edge the panel returns to when it collapses; none: the panel
    // closes as any dock widget does.
    void SetHomeEdge(Qt::DockWidgetArea edge) { m_homeEdge = edge; }
    Qt::DockWidgetArea HomeEdge() const { return m_homeEdge; }
    bool CollapsesOnClose() const { return m_homeEdge != Qt::NoDockWidgetArea; }

    // Gives the panel its caption with Maximize (shown while docked) and,
    // when it collapses on close, Hide. Set the home edge first.
    void AddCaptionButtons();
    QToolButton* MaximizeButton() const { return m_maximizeButton; }
    // Switches the Maximize button to Restore and back.
    void ShowAsMaximized(bool maximized);

signals:
    void collapseRequested(TDockPanel* panel);
    void maximizeClicked(TDockPanel* panel);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Qt::DockWidgetArea m_homeEdge = Qt::NoDockWidgetArea;
    QToolButton* m_maximizeButton = nullptr;
};

// One maximized panel at a time in a main window: maximizing hides every
// other visible panel, docked or central; restoring shows them again. A
// maximized panel that collapses or floats is restored first.
class TDockMaximizer : public QObject {
    Q_OBJECT
public:
    explicit TDockMaximizer(QMainWindow& window);

    // Panels with caption buttons whose Maximize this serves.
    void Add(TDockPanel* panel);
    void Toggle(TDockPanel* panel);
    void Restore();
    TDockPanel* Maximized() const { return m_maximized; }

private:
    struct DockSize {
        QPointer<QDockWidget> dock;
        int size; // width at the left or right, height at the top or bottom
    };

    QMainWindow& m_window;
    QPointer<TDockPanel> m_maximized;
    QList<QPointer<QWidget>> m_hidden;
    // The docked panels' sizes before the maximize, which the layout would
    // otherwise forget.
    QList<DockSize> m_sizes;
};

// A tab of the strip; on a vertical strip its caption runs top to bottom.
class TEdgeTab : public QToolButton {
    Q_OBJECT
public:
    TEdgeTab(const QString& caption, Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

class TDockEdgeStrip : public QToolBar {
    Q_OBJECT
public:
    // A strip along edge (right or bottom) of window, shown while it holds a
    // tab.
    TDockEdgeStrip(QMainWindow& window, Qt::DockWidgetArea edge);

    // Docks the panel at the strip's edge, hides it and adds its tab.
    void Collapse(TDockPanel* panel);
    // Removes the tab and shows the panel at its edge.
    void Restore(TDockPanel* panel);
    bool Holds(const TDockPanel* panel) const { return m_tabActions.contains(panel); }
    TEdgeTab* TabOf(const TDockPanel* panel) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RemoveTab(TDockPanel* panel);

    QMainWindow& m_window;
    Qt::DockWidgetArea m_edge;
    // The strip's action for each collapsed panel; the action holds its tab.
    QHash<const TDockPanel*, QAction*> m_tabActions;
};

} // namespace qv
