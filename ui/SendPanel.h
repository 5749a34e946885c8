#pragma once

// The content of the "Send string" dock panel (dpSendString): the target and
// terminator lists, "Clear on send", "Send", "Break" and the string field.
// Sending itself is the monitor engine's; this panel applies the panel's
// rules around it.

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;

namespace qv {

class MonitorEngine;

class TSendPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSendPanel(MonitorEngine& engine, QWidget* parent = nullptr);

    // The controls' part of showing the panel: the targets anew ("DTE" and
    // "DCE" as their sides are in Source mode), the terminator preset from
    // terminatorIndex (a value outside the list gives "None"), the first
    // target selected and "Send" enabled only with a target.
    void Refill(const QStringList& targets, int terminatorIndex);
    QString Target() const;
    // Selects target when the list holds it; otherwise the first entry, if
    // nothing is selected.
    void SelectTarget(const QString& target);
    // Puts the keyboard focus into the string field when it can take it.
    void FocusString();

    // The commands. They may fail with a port's error, which travels on.
    void btnSendClick();
    void mniBreakClick();

    QComboBox* cbxOutput() const { return m_cbxOutput; }
    QComboBox* cbxTerminator() const { return m_cbxTerminator; }
    QAction* chkClearOnSend() const { return m_chkClearOnSend; }
    QAction* btnSend() const { return m_btnSend; }
    QAction* mniBreak() const { return m_mniBreak; }
    QLineEdit* edtString() const { return m_edtString; }

private:
    void UpdateSendEnabled();
    void edtStringKeyPress();

    MonitorEngine& m_engine;
    QComboBox* m_cbxOutput = nullptr;
    QComboBox* m_cbxTerminator = nullptr;
    QAction* m_chkClearOnSend = nullptr;
    QAction* m_btnSend = nullptr;
    QAction* m_mniBreak = nullptr;
    QLineEdit* m_edtString = nullptr;
};

} // namespace qv
