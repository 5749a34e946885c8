#pragma once

// Memo1, the trace panel: the read-only action list.

#include "engine/DisplaySink.h"

#include <QPlainTextEdit>

namespace qv {

class TTracePanel : public QPlainTextEdit, public TraceSink {
    Q_OBJECT
public:
    explicit TTracePanel(QWidget* parent = nullptr);

    void AddLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return m_count; }
    void Clear() override;

    QStringList Lines() const;

    // "Arial" where the system has it, otherwise its general font; 8 points.
    static QFont DefaultFont();

private:
    int m_count = 0;
};

} // namespace qv
