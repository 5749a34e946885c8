#pragma once

// lbxComms, the data display: a read-only, line-oriented text view. Lines are
// added, extended and dropped one text block at a time, so the cost of an
// edit does not grow with the text; the changes of one update are laid out
// and painted once, when the update ends. A keyword list colours words as
// they are shown.

#include "engine/DisplaySink.h"
#include "ui/LineView.h"

#include <QColor>
#include <QFont>
#include <QList>

namespace qv {

class KeywordHighlighter;

struct DisplayKeyword {
    QString word;
    QColor colour;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class TDataDisplay : public TLineView, public DisplaySink {
    Q_OBJECT
public:
    explicit TDataDisplay(QWidget* parent = nullptr);
    ~TDataDisplay() override;

    // --- DisplaySink.
    void AddLine(const QString& text) override;
    void AppendToLastLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return LineCount(); }
    QString LastLine() const override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ScrollToEnd() override;
    void SetDisplayOnly(bool on) override;
    void Clear() override;

    bool DisplayOnly() const { return m_displayOnly; }

    // Drawn while the display holds no line; never a line of the display.
    void SetEmptyHint(const QString& text) { setPlaceholderText(text); }

    // Replaces the keyword list and colours the whole text again; an empty
    // list removes all colouring.
    void SetKeywords(const QList<DisplayKeyword>& keywords);

    // "Courier New" where the system has it, otherwise a fixed-pitch family;
    // 8 points.
    static QFont DefaultFont();

private:
    int m_updateDepth = 0;
    bool m_scrollPending = false;
    bool m_displayOnly = false;
    KeywordHighlighter* m_highlighter = nullptr;
};

} // namespace qv
