#pragma once

// Display and trace kept as plain line lists, for the headless front end and
// the tests.

#include "engine/DisplaySink.h"

#include <QStringList>

namespace qv {

class MemoryDisplaySink : public DisplaySink {
public:
    void AddLine(const QString& text) override { lines.append(text); }
    void AppendToLastLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return int(lines.size()); }
    QString LastLine() const override { return lines.isEmpty() ? QString() : lines.last(); }
    void BeginUpdate() override { ++updateDepth; }
    void EndUpdate() override;
    void ScrollToEnd() override { ++scrollCount; }
    void SetDisplayOnly(bool on) override { displayOnly = on; }
    void Clear() override { lines.clear(); }

    QStringList lines;
    bool displayOnly = false;
    int updateDepth = 0;        // open BeginUpdate calls
    int updateCount = 0;        // completed outermost updates
    int scrollCount = 0;
};

class MemoryTraceSink : public TraceSink {
public:
    void AddLine(const QString& text) override { lines.append(text); }
    void DeleteFirstLine() override;
    int Count() const override { return int(lines.size()); }
    void Clear() override { lines.clear(); }

    QStringList lines;
};

} // namespace qv
