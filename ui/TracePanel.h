#pragma once

// Memo1, the trace panel: the read-only action list, a line view that
// follows its newest line.

#include "engine/DisplaySink.h"
#include "ui/LineView.h"

namespace qv {

class TTracePanel : public TLineView, public TraceSink {
    Q_OBJECT
public:
    explicit TTracePanel(QWidget* parent = nullptr);

    void AddLine(const QString& text) override { AppendLine(text); }
    void DeleteFirstLine() override { RemoveFirstLines(1); }
    int Count() const override { return int(LineCount()); }
    void Clear() override { RemoveAllLines(); }

    // "Arial" where the system has it, otherwise a sans-serif family;
    // 8 points.
    static QFont DefaultFont();
};

} // namespace qv
