/*
 * Builds the send-string panel: a toolbar with target list, terminator list, Clear on send, Send
 * and Break, above a single-line string field. The commands are passed to the monitor engine. Send
 * is enabled only while an output target is selected; Refill, SelectTarget and every index change
 * of the target list update that state. Toolbar and Enter-key commands run inside RunGuarded. The
 * target text "DTE" chooses the DTE side, and any other target the other side.
 */
#include "ui/SendPanel.h"

#include "engine/MonitorEngine.h"
#include "engine/TopLevelError.h"
#include "portconfig/DeviceParameters.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

TSendPanel::TSendPanel(MonitorEngine& engine, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("SendStringPanel"));
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("SendStringBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    bar->addWidget(new QLabel(QStringLiteral(" Output "), bar));
    m_cbxOutput = new QComboBox(bar);
    m_cbxOutput->setObjectName(QStringLiteral("cbxOutput"));
    m_cbxOutput->setMinimumContentsLength(4);
    m_cbxOutput->setStatusTip(QStringLiteral("Output"));
    bar->addWidget(m_cbxOutput);

    bar->addWidget(new QLabel(QStringLiteral(" Terminator "), bar));
    m_cbxTerminator = new QComboBox(bar);
    m_cbxTerminator->setObjectName(QStringLiteral("cbxTerminator"));
    m_cbxTerminator->addItems(TerminatorItems());
    m_cbxTerminator->setStatusTip(QStringLiteral("Terminator"));
    bar->addWidget(m_cbxTerminator);

    m_chkClearOnSend = bar->addAction(QStringLiteral("Clear on send"));
    m_chkClearOnSend->setObjectName(QStringLiteral("chkClearOnSend"));
    m_chkClearOnSend->setCheckable(true);
    // Clear on send starts checked.
    m_chkClearOnSend->setChecked(true);
    m_chkClearOnSend->setStatusTip(QStringLiteral("Clear on send"));

    m_btnSend = bar->addAction(QStringLiteral("Send"));
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    m_btnSend->setStatusTip(QStringLiteral("Send"));
    // Send stays disabled until a target is selected.
    m_btnSend->setEnabled(false);
    // Called directly, btnSendClick lets a port error reach its caller; the toolbar path runs it
    // inside RunGuarded instead.
    connect(m_btnSend, &QAction::triggered, this, [this] { RunGuarded([this] { btnSendClick(); }); });

    bar->addSeparator();
    m_mniBreak = bar->addAction(QStringLiteral("Break"));
    m_mniBreak->setObjectName(QStringLiteral("mniBreak"));
    m_mniBreak->setStatusTip(QStringLiteral("Sets a break state for 50 ms"));
    m_mniBreak->setToolTip(QStringLiteral("Sets a break state for 50 ms"));
    connect(m_mniBreak, &QAction::triggered, this, [this] { RunGuarded([this] { mniBreakClick(); }); });

    m_edtString = new QLineEdit(this);
    m_edtString->setObjectName(QStringLiteral("edtString"));
    m_edtString->setStatusTip(QStringLiteral("String"));
    connect(m_edtString, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { edtStringKeyPress(); }); });

    auto* stringRow = new QHBoxLayout;
    stringRow->setContentsMargins(4, 0, 4, 4);
    stringRow->addWidget(new QLabel(QStringLiteral("  String"), this));
    stringRow->addWidget(m_edtString, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addLayout(stringRow);
    // The panel keeps the height of its controls; the data display takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Any index change, including the -1 left by clear(), updates Send.
    connect(m_cbxOutput, &QComboBox::currentIndexChanged, this, &TSendPanel::UpdateSendEnabled);
}

void TSendPanel::Refill(const QStringList& targets, int terminatorIndex)
{
    m_cbxOutput->clear();
    m_cbxOutput->addItems(targets);
    // An index outside the list, such as -1 or one equal to the count, falls back to entry 0.
    const bool known = terminatorIndex >= 0 && terminatorIndex < m_cbxTerminator->count();
    m_cbxTerminator->setCurrentIndex(known ? terminatorIndex : 0);
    // With no targets, the index is -1 and Send is disabled.
    m_cbxOutput->setCurrentIndex(targets.isEmpty() ? -1 : 0);
    UpdateSendEnabled();
}

QString TSendPanel::Target() const
{
    // Empty means no target; the commands below test for that.
    return m_cbxOutput->currentIndex() >= 0 ? m_cbxOutput->currentText() : QString();
}

void TSendPanel::SelectTarget(const QString& target)
{
    // findText uses Qt's default of an exact, case-sensitive match. An unknown target keeps the
    // current selection if there is one.
    const int index = m_cbxOutput->findText(target);
    if (index >= 0)
        m_cbxOutput->setCurrentIndex(index);
    else if (m_cbxOutput->currentIndex() < 0 && m_cbxOutput->count() > 0)
        m_cbxOutput->setCurrentIndex(0);
    UpdateSendEnabled();
}

void TSendPanel::FocusString()
{
    // Focus is only moved when the field is shown and enabled.
    if (m_edtString->isVisible() && m_edtString->isEnabled())
        m_edtString->setFocus();
}

void TSendPanel::UpdateSendEnabled()
{
    m_btnSend->setEnabled(m_cbxOutput->currentIndex() >= 0);
}

void TSendPanel::btnSendClick()
{
    // An empty string sends nothing; the engine sees to that.
    const QString target = Target();
    // Without a target nothing is sent, but Clear on send still clears the field.
    if (!target.isEmpty())
        m_engine.SendString(target == QLatin1String("DTE"), m_edtString->text(), m_cbxTerminator->currentIndex());
    if (m_chkClearOnSend->isChecked()) {
        m_edtString->clear();
        FocusString();
    }
}

void TSendPanel::edtStringKeyPress()
{
    // The Enter key itself is taken by the field: no beep, no character.
    if (m_btnSend->isEnabled())
        btnSendClick();
}

void TSendPanel::mniBreakClick()
{
    // Without a target there is nothing to break.
    const QString target = Target();
    if (target.isEmpty())
        return;
    m_engine.SendBreak(target == QLatin1String("DTE"));
}

} // namespace qv
