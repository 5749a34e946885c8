#pragma once

// The read-only line panels, the data display and the trace panel: a view
// that draws only the lines in sight over a LineStore, so neither the number
// of lines nor a keyword theme makes adding a line dearer.
//
// Drawing. New lines are drawn at most once a frame (40 ms), however fast
// they come; between BeginUpdate and the outermost EndUpdate nothing is
// repainted at all. A paint reads and marks only the visible lines.
//
// Following. While the view shows the last line, new lines keep it at the
// bottom; only the vertical position follows, never the horizontal one, so
// the start of the lines (time stamp, direction) stays in sight. A user who
// scrolls up is left there until they come back to the bottom.
//
// Caret and selection (when interactive): set by mouse and keys, copied by
// Ctrl+C, all selected by Ctrl+A; both commands are also offered as actions
// for a context menu. Positions are {line index, column}; when lines leave
// the front the positions move with their text, and a selection survives
// lines being added below it.
//
// Keyword marking. Keywords() is the keyword list; each line is matched
// against the list in force when it is drawn, so lines added later are
// marked too and a theme costs nothing for lines out of view.
// ApplyKeywords() redraws everything shown with the current list.
//
// Keyword colours: a colour value with anything in its top byte (the
// "none"/"default"/system colour values) means the display's own colour; a
// background equal to the text colour (as a row with both colours unset
// gives) is not painted, so the text stays readable. Highlight draws red
// text on the window colour, over the keyword's colours.

#include "highlight/DisplayKeywords.h"
#include "ui/LineSearch.h"
#include "ui/LineStore.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QIODevice;
class QProgressDialog;

namespace qv {

class LineFileLoader;

class TLineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ~TLineView() override;

    // --- Lines.
    qsizetype LineCount() const { return m_store.Count(); }
    // The line at index, or an empty text when there is none.
    QString Line(qsizetype index) const { return m_store.Line(index); }
    QStringList Lines() const { return m_store.AllLines(); }
    const LineStore& Store() const { return m_store; }
    // The panels are never edited by the user.
    bool isReadOnly() const { return true; }

    // Changes between BeginUpdate and the outermost EndUpdate are drawn once,
    // at the end. Calls nest.
    void BeginUpdate();
    void EndUpdate();

    // Text drawn, greyed and wrapped, while the view holds no lines. It is
    // not a line: not counted, searched or copied.
    void SetEmptyHint(const QString& text);
    QString EmptyHint() const { return m_emptyHint; }

    // --- Caret and selection.
    // Whether the user can place a caret and select; without it there is no
    // caret, no selection, and Copy and Select all are off.
    void SetInteractive(bool on);
    bool Interactive() const { return m_interactive; }
    TextPosition CaretPosition() const { return m_caret; }
    // Moves the caret (clamped to the text); keepAnchor extends the
    // selection instead of dropping it.
    void SetCaretPosition(TextPosition position, bool keepAnchor = false);
    // Selects range, with the caret at its end.
    void SetSelection(const TextRange& range);
    bool HasSelection() const { return m_interactive && m_anchor != m_caret; }
    // The selection in text order; empty (start == end) at the caret when
    // nothing is selected.
    TextRange Selection() const;
    // The selected text, lines joined by LF.
    QString SelectedText() const;
    void SelectAll();
    // Puts the selected text on the clipboard; nothing without a selection.
    void Copy();
    QAction* CopyAction() const { return m_copyAction; }
    QAction* SelectAllAction() const { return m_selectAllAction; }
    // Scrolls so that position is in view.
    void EnsureVisible(TextPosition position);
    // Where the part of range on its first line is drawn, in viewport
    // coordinates (outside the viewport when it is out of view).
    QRect RangeRect(const TextRange& range) const;
    // Whether new lines keep the view at the bottom.
    bool Following() const { return m_follow; }
    // The index of the top line in view.
    qsizetype TopLine() const { return m_top; }

    // --- Search.
    // Searches from the caret; a match is selected with the caret at its end
    // (forward) or start (backward), scrolled into view, and the view takes
    // the keyboard focus. Without a match nothing changes. Returns whether
    // one was found.
    bool Find(const QString& text, const SearchOptions& options);

    // --- Keyword list.
    TKeywordList& Keywords() { return m_keywords; }
    const TKeywordList& Keywords() const { return m_keywords; }
    // Marks everything shown anew with the current list.
    void ApplyKeywords();

    // --- Bulk loading.
    // Adds the lines of source (open for reading; CR LF separated, Latin-1)
    // below the lines shown, a block per turn of the event loop. When it
    // takes longer than a moment a window-modal progress dialog shows, whose
    // Cancel stops the load (the lines read stay). done runs once at the end:
    // ok false with the reason when reading failed, with an empty reason when
    // cancelled. The line limit is not applied. Returns at once.
    using LoadDone = std::function<void(bool ok, const QString& error)>;
    void LoadLines(std::unique_ptr<QIODevice> source, LoadDone done);
    bool Loading() const { return m_loader != nullptr; }

signals:
    void SelectionChanged();
    // The view gained its first line or lost its last one (also at the
    // outermost EndUpdate of a batch that did so).
    void EmptinessChanged(bool empty);

protected:
    TLineView(const QString& name, const QFont& font, QWidget* parent);

    void AppendLine(const QString& text);
    void ExtendLastLine(const QString& text);
    void RemoveFirstLines(qsizetype count);
    void RemoveAllLines();
    // Keeps the bottom in view when following.
    void FollowEnd();
    bool Updating() const { return m_updateDepth > 0; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Run;
    std::vector<Run> LayoutLine(const QString& text, qsizetype line) const;
    const QFont& FontFor(quint8 style) const;
    const QFontMetricsF& MetricsFor(quint8 style) const;
    const KeywordMatcher& Matcher() const;
    qreal XOfColumn(const QString& text, const std::vector<Run>& runs, qsizetype column) const;
    TextPosition PositionAt(const QPoint& point) const;
    int VisibleLines() const;
    int LineHeight() const { return m_lineHeight; }
    void MeasureFont();
    void ContentChanged();
    void ScheduleFrame();
    void UpdateScrollBars();
    void SetTop(qsizetype top);
    void OnVerticalScrolled(int value);
    void UpdateActions();
    void MoveCaret(QKeyEvent* event);
    void FinishLoading(bool ok, const QString& error);

    LineStore m_store;
    TKeywordList m_keywords;
    mutable std::optional<KeywordMatcher> m_matcher;
    mutable quint64 m_matcherRevision = 0;
    mutable std::array<std::optional<QFont>, 64> m_styleFonts;
    mutable std::array<std::optional<QFontMetricsF>, 64> m_styleMetrics;
    QTimer m_frameTimer;
    QString m_emptyHint;
    bool m_wasEmpty = true;

    int m_lineHeight = 1;
    int m_ascent = 0;
    qreal m_widestChar = 1;
    qsizetype m_top = 0;
    bool m_follow = true;
    bool m_settingScroll = false;
    int m_updateDepth = 0;
    bool m_dirty = false;

    bool m_interactive = true;
    TextPosition m_caret;
    TextPosition m_anchor;
    bool m_caretShown = false;

    QAction* m_copyAction = nullptr;
    QAction* m_selectAllAction = nullptr;

    LineFileLoader* m_loader = nullptr;
    QPointer<QProgressDialog> m_progress;
    LoadDone m_loadDone;
};

} // namespace qv
