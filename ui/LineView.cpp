/*
 * Implements TLineView, a scroll area that paints lines from its LineStore itself instead of using
 * child widgets. Appends, removals and loader blocks all end in ContentChanged. Outside a
 * BeginUpdate batch, ContentChanged refits the scroll bars, refreshes the actions and arms a
 * single-shot frame timer whose timeout repaints the viewport. The vertical position is m_top plus
 * m_follow, kept in step with the scroll bar under the m_settingScroll guard; the horizontal
 * position is read from its scroll bar at paint time. Each paint and hit test lays a line out into
 * Runs split at keyword spans and selection edges, with fonts and metrics cached per style. Mouse,
 * keys, Find and SetSelection all move the caret and anchor through SetCaretPosition, which clamps
 * them to the text.
 */
#include "ui/LineView.h"

#include "ui/ColorBox.h"
#include "ui/LineFileLoader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QIODevice>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Left padding in pixels: line text starts Margin pixels in, and the horizontal range adds it on
// both sides.
constexpr int Margin = 2;
constexpr int FrameMs = 40;

// A colour value of the keyword list, or nothing for the display's own.
std::optional<QColor> KeywordColour(quint32 value)
{
    // Any bit in the top byte, e.g. 0x01000000, gives nothing, so the run keeps the palette
    // colour; only values below 0x01000000 are converted.
    if (value & 0xFF000000u)
        return std::nullopt;
    return ColorFromTColor(TColor(value));
}

} // namespace

// A stretch of one line drawn alike.
struct TLineView::Run {
    // Start and length count QChar units of the line's text, as QString::mid takes them.
    qsizetype start = 0;
    qsizetype length = 0;
    // The keyword's style bits; FontFor and MetricsFor pick the font from them.
    quint8 style = 0;
    // An unset colour falls back to the palette at paint time.
    std::optional<QColor> foreground;
    std::optional<QColor> background;
    bool selected = false;
};

TLineView::TLineView(const QString& name, const QFont& font, QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(name);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The viewport is not auto-filled because paintEvent fills its whole rect with the Base colour
    // first.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(8);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TLineView::OnVerticalScrolled);
    // scrollContentsBy does nothing, so a horizontal move only needs a repaint, which reads the
    // scroll bar value.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // Single-shot: ScheduleFrame starts it only when it is idle, so a burst of changes within one
    // interval ends in a single update.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(FrameMs);
    connect(&m_frameTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));

    m_copyAction = new QAction(QStringLiteral("&Copy"), this);
    m_copyAction->setObjectName(QStringLiteral("actCopy"));
    m_copyAction->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while this view or a child has focus, so several views in one window do not
    // compete for it.
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_copyAction, &QAction::triggered, this, &TLineView::Copy);
    m_selectAllAction = new QAction(QStringLiteral("Select &all"), this);
    m_selectAllAction->setObjectName(QStringLiteral("actSelectAll"));
    // Ctrl+A is taken by a key press (keyPressEvent), not by a shortcut, so
    // that a window command on the same keys keeps them.
    connect(m_selectAllAction, &QAction::triggered, this, &TLineView::SelectAll);
    // Added to the widget so the Copy shortcut is live; the context menu reuses the same two
    // actions.
    addActions({m_copyAction, m_selectAllAction});
    // MeasureFont must come before anything that divides by m_lineHeight, and UpdateActions needs
    // both actions created above.
    MeasureFont();
    UpdateActions();
}

TLineView::~TLineView()
{
    // Keeps the loader's signals from reaching slots of a view that is being destroyed.
    if (m_loader)
        m_loader->disconnect(this);
}

// --- Lines ---------------------------------------------------------------

void TLineView::AppendLine(const QString& text)
{
    m_store.Append(text);
    ContentChanged();
}

void TLineView::ExtendLastLine(const QString& text)
{
    m_store.ExtendLast(text);
    ContentChanged();
}

void TLineView::RemoveFirstLines(qsizetype count)
{
    // Clamped so that dropping more lines than are held empties the store without shifting
    // positions further than the lines that left.
    count = std::min(count, m_store.Count());
    if (count <= 0)
        return;
    m_store.DropFirst(count);
    // Positions move with their text; what left the front goes to the start.
    for (TextPosition* position : {&m_caret, &m_anchor}) {
        position->line -= count;
        if (position->line < 0)
            *position = {};
    }
    // A user who scrolled up keeps seeing the same text, e.g. top 10 becomes 6 after 4 lines
    // leave; a following view is pinned to the bottom by UpdateScrollBars instead.
    if (!m_follow)
        m_top = std::max<qsizetype>(0, m_top - count);
    ContentChanged();
}

void TLineView::RemoveAllLines()
{
    // The loader writes into m_store, so it is stopped before the store is cleared.
    if (m_loader)
        m_loader->Cancel();
    m_store.Clear();
    m_caret = m_anchor = {};
    m_top = 0;
    m_follow = true;
    // A cleared view starts again at the left edge and follows new lines.
    horizontalScrollBar()->setValue(0);
    ContentChanged();
    // Emitted here because caret and anchor were reset directly, not through SetCaretPosition.
    emit SelectionChanged();
}

void TLineView::BeginUpdate()
{
    ++m_updateDepth;
}

void TLineView::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate is ignored; only the outermost one goes on, and it
    // refreshes only if a change was recorded meanwhile.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (std::exchange(m_dirty, false))
        ContentChanged();
}

void TLineView::ContentChanged()
{
    // Inside a batch the work is only marked as pending; the outermost EndUpdate runs it once.
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    UpdateScrollBars();
    UpdateActions();
    ScheduleFrame();
    // exchange returns the old emptiness and stores the new one; the signal goes out only when
    // they differ, e.g. old true with one line added gives EmptinessChanged(false).
    if (std::exchange(m_wasEmpty, m_store.IsEmpty()) != m_store.IsEmpty())
        emit EmptinessChanged(m_store.IsEmpty());
}

// New lines are drawn at most once a frame, however often they come.
void TLineView::ScheduleFrame()
{
    if (!m_frameTimer.isActive())
        m_frameTimer.start();
}

void TLineView::FollowEnd()
{
    // Does nothing during a batch, after the user scrolled away, or when already at the bottom.
    if (m_updateDepth > 0 || !m_follow || m_top == verticalScrollBar()->maximum())
        return;
    SetTop(verticalScrollBar()->maximum());
}

void TLineView::SetEmptyHint(const QString& text)
{
    m_emptyHint = text;
    if (m_store.IsEmpty())
        viewport()->update();
}

// --- Scrolling -----------------------------------------------------------

int TLineView::VisibleLines() const
{
    // Counts only whole lines: a 100 px viewport with 16 px lines gives 6. At least 1, so paging
    // and the scroll range still work for a viewport shorter than a line.
    return std::max(1, viewport()->height() / m_lineHeight);
}

void TLineView::UpdateScrollBars()
{
    // setRange and setValue emit valueChanged; the guard makes OnVerticalScrolled ignore them, so
    // they are not taken for a user scroll that ends following.
    const QScopedValueRollback guard(m_settingScroll, true);
    QScrollBar* vertical = verticalScrollBar();
    const int page = VisibleLines();
    const int maximum = int(std::max<qsizetype>(0, m_store.Count() - page));
    vertical->setRange(0, maximum);
    vertical->setPageStep(page);
    m_top = m_follow ? maximum : std::min<qsizetype>(m_top, maximum);
    vertical->setValue(int(m_top));

    QScrollBar* horizontal = horizontalScrollBar();
    // An estimate from the longest line and the advance of 'W': 120 characters at 8 px plus
    // margins is 964 px, so an 800 px viewport scrolls from 0 to 164.
    const int width = int(std::ceil(qreal(m_store.LongestLine()) * m_widestChar)) + 2 * Margin;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
}

void TLineView::SetTop(qsizetype top)
{
    const QScopedValueRollback guard(m_settingScroll, true);
    QScrollBar* vertical = verticalScrollBar();
    // Clamped to the range that UpdateScrollBars last set from the line count.
    m_top = std::clamp<qsizetype>(top, 0, vertical->maximum());
    // Reaching the bottom by any route turns following back on.
    m_follow = m_top >= vertical->maximum();
    vertical->setValue(int(m_top));
    viewport()->update();
}

void TLineView::OnVerticalScrolled(int value)
{
    if (m_settingScroll)
        return;
    // The user moved the view: follow again only at the bottom.
    m_top = value;
    m_follow = value >= verticalScrollBar()->maximum();
    viewport()->update();
}

void TLineView::EnsureVisible(TextPosition position)
{
    // The range is refreshed first because inside a batch ContentChanged has not refitted it, and
    // the target line could lie beyond the old maximum.
    UpdateScrollBars();
    const int page = VisibleLines();
    if (position.line < m_top)
        SetTop(position.line);
    else if (position.line >= m_top + page)
        SetTop(position.line - page + 1);

    const QString text = m_store.Line(position.line);
    // x is measured from the line start including Margin, on the same scale as the horizontal
    // scroll value.
    const qreal x = XOfColumn(text, LayoutLine(text, position.line), position.column);
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * Margin;
    // The column is put a quarter of the width in from the left, or three quarters from the left
    // when it is off the right side, so a moving caret does not scroll on every step: x 1000 in an
    // 800 px view gives scroll 400.
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, int(x) - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(int(x) - width * 3 / 4);
}

QRect TLineView::RangeRect(const TextRange& range) const
{
    const QString text = m_store.Line(range.start.line);
    const std::vector<Run> runs = LayoutLine(text, range.start.line);
    // Only the first line of a range is covered; a range that goes on to further lines ends at
    // that line's end.
    const qsizetype end = range.end.line == range.start.line ? range.end.column : text.size();
    const int xOffset = horizontalScrollBar()->value();
    const int left = int(XOfColumn(text, runs, range.start.column)) - xOffset;
    const int right = int(std::ceil(XOfColumn(text, runs, end))) - xOffset;
    // At least one pixel wide, so an empty range still gives a rectangle; y is negative or below
    // the viewport for a line out of view.
    return QRect(left, int(range.start.line - m_top) * m_lineHeight, std::max(1, right - left), m_lineHeight);
}

// The view draws itself from m_top; the scroll bars only report moves.
void TLineView::scrollContentsBy(int, int) {}

void TLineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Page size, scroll maximum and the horizontal range all depend on the viewport size.
    UpdateScrollBars();
}

void TLineView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The per-style fonts derive from font(), so they must be measured and cached again.
    if (event->type() == QEvent::FontChange)
        MeasureFont();
}

// The font is measured once, not at each paint.
void TLineView::MeasureFont()
{
    const QFontMetricsF metrics(font());
    // Kept at 1 pixel or more so VisibleLines and PositionAt never divide by zero.
    m_lineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    m_ascent = int(std::ceil(metrics.ascent()));
    m_widestChar = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('W')));
    // The per-style caches were built from the old font; FontFor refills them on demand.
    m_styleFonts = {};
    m_styleMetrics = {};
    UpdateScrollBars();
    viewport()->update();
}

// --- Drawing -------------------------------------------------------------

const KeywordMatcher& TLineView::Matcher() const
{
    // The matcher is rebuilt lazily whenever the keyword list's revision changes, so edits to the
    // list take effect at the next layout.
    if (!m_matcher || m_matcherRevision != m_keywords.Revision()) {
        m_matcher.emplace(m_keywords.Entries());
        m_matcherRevision = m_keywords.Revision();
    }
    return *m_matcher;
}

void TLineView::ApplyKeywords()
{
    // Rebuilds the matcher now, so the repaint that follows does not pay for it.
    Matcher();
    viewport()->update();
}

const QFont& TLineView::FontFor(quint8 style) const
{
    // Masked to the bits that change the font, so styles that differ in other bits share one cache
    // slot.
    style &= ksBold | ksItalic | ksUnderline | ksStrikeOut | ksAlternateFont;
    std::optional<QFont>& cached = m_styleFonts[style];
    if (!cached) {
        QFont styled = font();
        if (style & ksAlternateFont) {
            styled = QFont(QStringLiteral("Sans Serif"));
            styled.setStyleHint(QFont::SansSerif);
            // pixelSize() is -1 for a point-sized font, so the alternate font copies whichever
            // kind of size the base font was given in.
            if (font().pixelSize() > 0)
                styled.setPixelSize(font().pixelSize());
            else
                styled.setPointSizeF(font().pointSizeF());
        }
        styled.setBold(style & ksBold);
        styled.setItalic(style & ksItalic);
        styled.setUnderline(style & ksUnderline);
        styled.setStrikeOut(style & ksStrikeOut);
        cached = styled;
        // The metrics are built together with the font, so MetricsFor can rely on both slots being
        // filled.
        m_styleMetrics[style].emplace(styled);
    }
    return *cached;
}

const QFontMetricsF& TLineView::MetricsFor(quint8 style) const
{
    // Called for its side effect: it fills the metrics slot for this style.
    FontFor(style);
    return *m_styleMetrics[style & (ksBold | ksItalic | ksUnderline | ksStrikeOut | ksAlternateFont)];
}

// Cuts a line into runs at keyword and selection edges.
std::vector<TLineView::Run> TLineView::LayoutLine(const QString& text, qsizetype line) const
{
    std::vector<Run> runs;
    const TextRange selection = Selection();
    qsizetype selStart = -1, selEnd = -1;
    // selStart and selEnd stay -1 on lines outside the selection; clamped below, they then
    // collapse to from, and no run is selected.
    if (HasSelection() && line >= selection.start.line && line <= selection.end.line) {
        selStart = line == selection.start.line ? selection.start.column : 0;
        selEnd = line == selection.end.line ? selection.end.column : text.size() + 1; // the line end too
    }
    const QList<KeywordSpan> spans = Matcher().Match(text);
    const auto add = [&](qsizetype from, qsizetype to, const TKeyword* keyword) {
        // Split at the selection edges.
        qsizetype cuts[] = {from, std::clamp(selStart, from, to), std::clamp(selEnd, from, to), to};
        for (int i = 0; i < 3; ++i) {
            if (cuts[i + 1] <= cuts[i])
                continue;
            Run run;
            run.start = cuts[i];
            run.length = cuts[i + 1] - cuts[i];
            run.selected = selStart >= 0 && cuts[i] >= selStart && cuts[i] < selEnd;
            if (keyword) {
                run.style = keyword->style;
                // Highlight overrides the keyword's own colours and paints no background.
                if (keyword->style & ksHighlight) {
                    run.foreground = QColor(Qt::red);
                } else {
                    run.foreground = KeywordColour(keyword->fgColor);
                    run.background = KeywordColour(keyword->bgColor);
                    if (run.background && keyword->bgColor == keyword->fgColor)
                        run.background.reset();
                }
            }
            runs.push_back(run);
        }
    };
    // Text between spans becomes unstyled runs; add skips pieces of zero or negative width, so a
    // gap of length zero adds nothing.
    qsizetype at = 0;
    for (const KeywordSpan& span : spans) {
        add(at, span.start, nullptr);
        add(span.start, span.start + span.length, &m_keywords.At(span.keyword));
        at = span.start + span.length;
    }
    add(at, text.size(), nullptr);
    return runs;
}

qreal TLineView::XOfColumn(const QString& text, const std::vector<Run>& runs, qsizetype column) const
{
    // Each run is measured in its own style's font: column 6 across runs 0 to 4 plain and 4 to 10
    // bold sums Margin, four plain characters and two bold ones. The result is not shifted by the
    // horizontal scroll.
    qreal x = Margin;
    for (const Run& run : runs) {
        if (column <= run.start)
            break;
        const qsizetype length = std::min(run.length, column - run.start);
        x += MetricsFor(run.style).horizontalAdvance(QStringView(text).mid(run.start, length).toString());
    }
    return x;
}

TextPosition TLineView::PositionAt(const QPoint& point) const
{
    if (m_store.IsEmpty())
        return {};
    // Above or below the view (a drag leaving it) means the line beyond, so
    // that the drag scrolls.
    const qsizetype row = point.y() < 0 ? -1 - (-point.y() - 1) / m_lineHeight : point.y() / m_lineHeight;
    // The line is then clamped, so a drag far outside still lands on the first or last line held.
    const qsizetype line = std::clamp<qsizetype>(m_top + row, 0, m_store.Count() - 1);
    const QString text = m_store.Line(line);
    const qreal x = point.x() + horizontalScrollBar()->value();
    qreal left = Margin;
    for (const Run& run : LayoutLine(text, line)) {
        const QFontMetricsF& metrics = MetricsFor(run.style);
        for (qsizetype i = run.start; i < run.start + run.length; ++i) {
            const qreal advance = metrics.horizontalAdvance(text[i]);
            // A point left of a character's midpoint falls before that character, otherwise after
            // it, so clicks snap to the nearest character boundary.
            if (x < left + advance / 2)
                return {line, i};
            left += advance;
        }
    }
    // Right of all text, or on an empty line, the position is the line end.
    return {line, text.size()};
}

void TLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));

    if (m_store.IsEmpty()) {
        if (!m_emptyHint.isEmpty()) {
            painter.setPen(colours.color(QPalette::PlaceholderText));
            painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_emptyHint);
        }
        return;
    }

    const int xOffset = horizontalScrollBar()->value();
    // One more than VisibleLines, so a partly visible bottom row is drawn too.
    const qsizetype last = std::min(m_store.Count(), m_top + VisibleLines() + 1);
    const bool drawCaret = m_interactive && m_caretShown;
    for (qsizetype line = m_top; line < last; ++line) {
        const QString text = m_store.Line(line);
        const std::vector<Run> runs = LayoutLine(text, line);
        const int top = int(line - m_top) * m_lineHeight;
        qreal x = Margin - xOffset;
        for (const Run& run : runs) {
            const QFont& runFont = FontFor(run.style);
            const QString piece = text.mid(run.start, run.length);
            const qreal width = MetricsFor(run.style).horizontalAdvance(piece);
            // Runs wholly outside the viewport are not drawn, but x still advances past them so
            // later runs land in the right place.
            if (x + width >= 0 && x <= viewport()->width()) {
                QColor foreground = run.foreground.value_or(colours.color(QPalette::Text));
                // Selection colours replace both the keyword background and the keyword text
                // colour.
                if (run.selected) {
                    painter.fillRect(QRectF(x, top, width, m_lineHeight), colours.color(QPalette::Highlight));
                    foreground = colours.color(QPalette::HighlightedText);
                } else if (run.background) {
                    painter.fillRect(QRectF(x, top, width, m_lineHeight), *run.background);
                }
                painter.setFont(runFont);
                painter.setPen(foreground);
                painter.drawText(QPointF(x, top + m_ascent), piece);
            }
            x += width;
        }
        // The caret is a one-pixel bar in the text colour, drawn only when the view is interactive
        // and has focus.
        if (drawCaret && line == m_caret.line) {
            const qreal caretX = XOfColumn(text, runs, m_caret.column) - xOffset;
            painter.fillRect(QRectF(caretX, top, 1, m_lineHeight), colours.color(QPalette::Text));
        }
    }
}

// --- Caret and selection -------------------------------------------------

void TLineView::SetInteractive(bool on)
{
    m_interactive = on;
    if (!on)
        m_anchor = m_caret;
    viewport()->setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
    UpdateActions();
    viewport()->update();
    emit SelectionChanged();
}

void TLineView::SetCaretPosition(TextPosition position, bool keepAnchor)
{
    // An empty store allows only the position {0, 0}.
    if (m_store.IsEmpty()) {
        position = {};
    } else {
        position.line = std::clamp<qsizetype>(position.line, 0, m_store.Count() - 1);
        // The column is clamped to this line's length: column 50 on a 20-character line gives 20.
        position.column = std::clamp<qsizetype>(position.column, 0, m_store.Line(position.line).size());
    }
    m_caret = position;
    if (!keepAnchor)
        m_anchor = position;
    UpdateActions();
    viewport()->update();
    // Emitted on every call, even when the position did not change.
    emit SelectionChanged();
}

void TLineView::SetSelection(const TextRange& range)
{
    // The first call puts both anchor and caret at the start; the second moves only the caret to
    // the end. SelectionChanged is emitted twice.
    SetCaretPosition(range.start);
    SetCaretPosition(range.end, true);
}

TextRange TLineView::Selection() const
{
    // Without interaction the selection is always empty, whatever the anchor holds.
    if (!m_interactive)
        return {m_caret, m_caret};
    // Ordered by TextPosition's own comparison, so a selection dragged backwards still reads in
    // text order.
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

QString TLineView::SelectedText() const
{
    if (!HasSelection())
        return QString();
    const TextRange range = Selection();
    QStringList parts;
    for (qsizetype line = range.start.line; line <= range.end.line; ++line) {
        const QString text = m_store.Line(line);
        const qsizetype from = line == range.start.line ? range.start.column : 0;
        const qsizetype to = line == range.end.line ? range.end.column : text.size();
        // A selection that ends at column 0 of a line adds an empty last part, so the text ends
        // with LF.
        parts << text.mid(from, to - from);
    }
    return parts.join(QLatin1Char('\n'));
}

void TLineView::SelectAll()
{
    if (!m_interactive || m_store.IsEmpty())
        return;
    const qsizetype last = m_store.Count() - 1;
    SetSelection({{0, 0}, {last, m_store.Line(last).size()}});
}

void TLineView::Copy()
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TLineView::UpdateActions()
{
    m_copyAction->setEnabled(HasSelection());
    // Select all needs lines to select; Copy needs a selection, which HasSelection already ties to
    // interaction.
    m_selectAllAction->setEnabled(m_interactive && !m_store.IsEmpty());
}

void TLineView::focusInEvent(QFocusEvent* event)
{
    // Changes only how the caret is drawn; caret and selection are kept across focus changes.
    m_caretShown = true;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TLineView::focusOutEvent(QFocusEvent* event)
{
    m_caretShown = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TLineView::MoveCaret(QKeyEvent* event)
{
    // Shift keeps the anchor, which extends the selection.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    TextPosition to = m_caret;
    const qsizetype last = m_store.Count() - 1;
    switch (event->key()) {
    case Qt::Key_Left:
        // Left at column 0 wraps to the end of the previous line; Right at a line end wraps to the
        // start of the next one.
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = {to.line - 1, m_store.Line(to.line - 1).size()};
        break;
    case Qt::Key_Right:
        if (to.column < m_store.Line(to.line).size())
            ++to.column;
        else if (to.line < last)
            to = {to.line + 1, 0};
        break;
    // Up, Down and the page keys change only the line, and SetCaretPosition clamps both parts: {3,
    // 40} moved up onto a 10-character line becomes {2, 10}, and movement stops at the first and
    // last lines.
    case Qt::Key_Up: --to.line; break;
    case Qt::Key_Down: ++to.line; break;
    case Qt::Key_PageUp: to.line -= VisibleLines(); break;
    case Qt::Key_PageDown: to.line += VisibleLines(); break;
    case Qt::Key_Home: to = control ? TextPosition{} : TextPosition{to.line, 0}; break;
    case Qt::Key_End:
        to = control ? TextPosition{last, m_store.Line(last).size()}
                     : TextPosition{to.line, m_store.Line(to.line).size()};
        break;
    default:
        // Unhandled keys are ignored so they go on to the parent widget.
        event->ignore();
        return;
    }
    SetCaretPosition(to, extend);
    // Uses m_caret, the clamped result, rather than to.
    EnsureVisible(m_caret);
}

void TLineView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    // Without a caret, keys go to the scroll area's own handling.
    if (m_interactive && !m_store.IsEmpty())
        MoveCaret(event);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TLineView::mousePressEvent(QMouseEvent* event)
{
    if (!m_interactive || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A Shift-click extends the selection from the existing anchor.
    SetCaretPosition(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TLineView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_interactive || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging beyond the viewport yields a line outside the view (see PositionAt), and
    // EnsureVisible scrolls to it one step per mouse move.
    SetCaretPosition(PositionAt(event->position().toPoint()), true);
    EnsureVisible(m_caret);
}

void TLineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_interactive || event->button() != Qt::LeftButton || m_store.IsEmpty())
        return;
    // The word under the pointer, between separators.
    const TextPosition at = PositionAt(event->position().toPoint());
    const QString text = m_store.Line(at.line);
    qsizetype start = at.column, end = at.column;
    // Grows left and right from the clicked column up to the nearest separators; where both
    // neighbours of the column are separators the range stays empty.
    while (start > 0 && !IsWordSeparator(text[start - 1]))
        --start;
    while (end < text.size() && !IsWordSeparator(text[end]))
        ++end;
    SetSelection({{at.line, start}, {at.line, end}});
}

void TLineView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The same actions as the shortcuts, enabled or disabled as UpdateActions last left them.
    menu.addActions({m_copyAction, m_selectAllAction});
    menu.exec(event->globalPos());
}

// --- Search --------------------------------------------------------------

bool TLineView::Find(const QString& text, const SearchOptions& options)
{
    // m_caret is the start of the search, and each match leaves the caret at its far end, so
    // repeated calls step from one match to the next.
    const std::optional<TextRange> match = FindText(m_store, text, m_caret, options);
    if (!match)
        return false;
    if (options.forward) {
        SetSelection(*match);
    } else {
        // Backward, the anchor goes to the match end and the caret to its start, so the next
        // backward search goes on from before this match.
        SetCaretPosition(match->end);
        SetCaretPosition(match->start, true);
    }
    // Shows the far end first and then the caret, so the caret's end stays in view even when the
    // whole match does not fit.
    EnsureVisible(options.forward ? match->start : match->end);
    EnsureVisible(m_caret);
    setFocus();
    return true;
}

// --- Bulk loading --------------------------------------------------------

void TLineView::LoadLines(std::unique_ptr<QIODevice> source, LoadDone done)
{
    if (m_loader)
        m_loader->Cancel();
    m_loadDone = std::move(done);
    // The loader gets m_store itself and adds lines to it directly; each LinesAdded then runs
    // ContentChanged to refit the scroll bars and schedule a frame.
    m_loader = new LineFileLoader(std::move(source), m_store, LineFileLoader::DefaultBlockSize, this);
    connect(m_loader, &LineFileLoader::LinesAdded, this, &TLineView::ContentChanged);
    connect(m_loader, &LineFileLoader::Finished, this, &TLineView::FinishLoading);

    m_progress = new QProgressDialog(QStringLiteral("Loading lines ..."), QStringLiteral("Cancel"), 0, 100, this);
    m_progress->setWindowModality(Qt::WindowModal);
    // The dialog appears only when the load lasts over 500 ms; with auto close and auto reset off,
    // it stays until FinishLoading removes it.
    m_progress->setMinimumDuration(500);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    connect(m_loader, &LineFileLoader::Progress, m_progress, &QProgressDialog::setValue);
    // The dialog's Cancel button stops the loader.
    connect(m_progress, &QProgressDialog::canceled, m_loader, &LineFileLoader::Cancel);
    m_loader->Start();
}

void TLineView::FinishLoading(bool ok, const QString& error)
{
    // deleteLater rather than delete, since this runs from the loader's own Finished signal.
    m_loader->deleteLater();
    m_loader = nullptr;
    // m_progress is a QPointer, so it is null when the dialog was already destroyed.
    if (m_progress)
        m_progress->deleteLater();
    ContentChanged();
    // The callback is taken out before it runs, so it runs only once, and it may start another
    // LoadLines without its new callback being cleared afterwards.
    if (LoadDone done = std::exchange(m_loadDone, nullptr))
        done(ok, error);
}

} // namespace qv
