#pragma once

// lbxComms, the data display: the line view the engine writes its lines to.
// Display-only (no caret, no selection) from program start until the first
// Stop and again while monitoring. Its keyword list (Keywords(),
// ApplyKeywords()) is where a highlight theme is put in force; its search
// (Find) and bulk loading (LoadLines) serve finding text and reviewing
// capture files. See LineView.h for the rules of each.

#include "engine/DisplaySink.h"
#include "ui/LineView.h"

#include <QFont>

namespace qv {

class TDataDisplay : public TLineView, public DisplaySink {
    Q_OBJECT
public:
    explicit TDataDisplay(QWidget* parent = nullptr);

    // --- DisplaySink.
    void AddLine(const QString& text) override { AppendLine(text); }
    void AppendToLastLine(const QString& text) override { ExtendLastLine(text); }
    void DeleteFirstLine() override { RemoveFirstLines(1); }
    int Count() const override { return int(LineCount()); }
    QString LastLine() const override { return Store().LastLine(); }
    void BeginUpdate() override { TLineView::BeginUpdate(); }
    void EndUpdate() override;
    // Keeps the newest line in view while the view follows; the caret goes
    // to the end of the text unless the user has selected something.
    void ScrollToEnd() override;
    void SetDisplayOnly(bool on) override { SetInteractive(!on); }
    void Clear() override { RemoveAllLines(); }

    bool DisplayOnly() const { return !Interactive(); }

    // "Courier New" where the system has it, otherwise a fixed-pitch family;
    // 8 points.
    static QFont DefaultFont();

private:
    bool m_scrollPending = false;
};

} // namespace qv
