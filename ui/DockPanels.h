#pragma once

// Dock panels that cannot be closed for good. Closing such a panel (by its
// caption button, its view action or while it floats) docks it back at its
// home edge in collapsed form: a tab on a thin strip along that edge of the
// main window, which opens the panel again when clicked.

#include <QDockWidget>
#include <QHash>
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

signals:
    void collapseRequested(TDockPanel* panel);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Qt::DockWidgetArea m_homeEdge = Qt::NoDockWidgetArea;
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
