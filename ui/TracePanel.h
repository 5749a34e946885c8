#pragma once

// Memo1, the trace panel: the read-only action list.

#include "engine/DisplaySink.h"
#include "ui/LineView.h"

namespace qv {

class TTracePanel : public TLineView, public TraceSink {
    Q_OBJECT
public:
    explicit TTracePanel(QWidget* parent = nullptr);

    void AddLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return LineCount(); }
    void Clear() override;

    // "Arial" where the system has it, otherwise a sans-serif family;
    // 8 points.
    static QFont DefaultFont();
};

} // namespace qv
