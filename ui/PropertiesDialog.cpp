/*
 * Builds the Properties dialog from three group boxes and runs it. RunProperties fills the
 * controls from the engine state and the window's values, restores the dialog's placement and
 * saves it again, and on OK hands the values to AcceptProperties. Acceptance updates the config
 * and the engine state, trims the data display and trace panel to the new limits, writes
 * CONFIG.INI and only then applies the colours. OK stays enabled only while both line-limit edits
 * hold whole numbers, so Values can read them without checking again.
 */
#include "ui/PropertiesDialog.h"

#include "engine/DisplaySink.h"
#include "engine/MonitorEngine.h"
#include "files/IniFile.h"
#include "portconfig/NumberText.h"
#include "ui/DialogPlacement.h"
#include "ui/MessagePresenter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace qv {
namespace {

// Gives the label columns of several forms one width, so their fields line up.
void AlignLabelColumns(std::initializer_list<QFormLayout*> forms)
{
    // Walks the label widget of every row in every form. A row added with a single widget, like
    // the control-code check box, has no label item and is skipped.
    const auto labels = [&forms](const std::function<void(QWidget&)>& visit) {
        for (QFormLayout* form : forms)
            for (int row = 0; row < form->rowCount(); ++row)
                if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget())
                    visit(*item->widget());
    };
    int width = 0;
    // Two passes: first the widest size hint, then that width as every label's minimum. Example:
    // labels 120 and 95 pixels wide both get a minimum of 120.
    labels([&width](QWidget& label) { width = std::max(width, label.sizeHint().width()); });
    labels([width](QWidget& label) { label.setMinimumWidth(width); });
}

} // namespace

TfrmProperties::TfrmProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));

    auto* dataGroup = new QGroupBox(QStringLiteral(" Data "), this);
    edtDisplayLines = new QLineEdit(dataGroup);
    edtDisplayLines->setObjectName(QStringLiteral("edtDisplayLines"));
    chkUseASCIICtrlCodes = new QCheckBox(QStringLiteral("Display control codes"), dataGroup);
    chkUseASCIICtrlCodes->setObjectName(QStringLiteral("chkUseASCIICtrlCodes"));
    cbxDataBGColor = new TColorBox(dataGroup);
    cbxDataBGColor->setObjectName(QStringLiteral("cbxDataBGColor"));
    auto* dataLayout = new QFormLayout(dataGroup);
    dataLayout->addRow(QStringLiteral("Maximum &display lines"), edtDisplayLines);
    dataLayout->addRow(chkUseASCIICtrlCodes);
    dataLayout->addRow(QStringLiteral("Background"), cbxDataBGColor);

    auto* traceGroup = new QGroupBox(QStringLiteral(" Trace actions "), this);
    edtActionLines = new QLineEdit(traceGroup);
    edtActionLines->setObjectName(QStringLiteral("edtActionLines"));
    cbxTraceFGColor = new TColorBox(traceGroup);
    cbxTraceFGColor->setObjectName(QStringLiteral("cbxTraceFGColor"));
    cbxTraceBGColor = new TColorBox(traceGroup);
    cbxTraceBGColor->setObjectName(QStringLiteral("cbxTraceBGColor"));
    auto* traceLayout = new QFormLayout(traceGroup);
    traceLayout->addRow(QStringLiteral("Maximum &action lines"), edtActionLines);
    traceLayout->addRow(QStringLiteral("Text"), cbxTraceFGColor);
    traceLayout->addRow(QStringLiteral("Background"), cbxTraceBGColor);

    auto* captureGroup = new QGroupBox(QStringLiteral(" Capture file automation "), this);
    // The radio ids 0 to 2 follow the order of items and are the AlwaysCapture values kept in the
    // config.
    radAlwaysCapture = new QButtonGroup(this);
    auto* captureLayout = new QVBoxLayout(captureGroup);
    const QStringList items{QStringLiteral("Use current settings"), QStringLiteral("Always use capture file"),
                            QStringLiteral("Always prompt for capture file")};
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], captureGroup);
        radAlwaysCapture->addButton(radio, i);
        captureLayout->addWidget(radio);
    }

    // Only the data and trace forms are aligned; the capture group uses a plain vertical layout
    // with no labels.
    AlignLabelColumns({dataLayout, traceLayout});

    // Standard buttons, so they take the platform's order and icons.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    // The names are set so object paths reach these buttons as btnOK and btnCancel rather than by
    // their class name.
    btnOK->setText(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setText(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dataGroup);
    layout->addWidget(traceGroup);
    layout->addWidget(captureGroup);
    layout->addWidget(buttons);

    // A change in either edit checks both limits again, so OK always reflects the pair.
    connect(edtDisplayLines, &QLineEdit::textChanged, this, &TfrmProperties::edtLinesChange);
    connect(edtActionLines, &QLineEdit::textChanged, this, &TfrmProperties::edtLinesChange);
}

void TfrmProperties::LoadControls(const TPropertiesConfig& config)
{
    edtDisplayLines->setText(QString::number(config.DisplayLines));
    chkUseASCIICtrlCodes->setChecked(config.UseASCIICtrlCodes);
    cbxDataBGColor->SetColor(config.DataBGColor);
    edtActionLines->setText(QString::number(config.ActionLines));
    cbxTraceFGColor->SetColor(config.TraceFGColor);
    cbxTraceBGColor->SetColor(config.TraceBGColor);
    // A value off the list selects no item, as the radio group would.
    if (QAbstractButton* item = radAlwaysCapture->button(config.AlwaysCapture))
        item->setChecked(true);
    // Sets OK's state for the loaded limits directly, without relying on the edits' change
    // signals.
    edtLinesChange();
}

TPropertiesConfig TfrmProperties::Values() const
{
    TPropertiesConfig config;
    // value_or(0) is only reached for text that OK would have refused; for the data display a
    // limit of 0 keeps every line.
    config.DisplayLines = WholeNumberFromText(edtDisplayLines->text()).value_or(0);
    config.ActionLines = WholeNumberFromText(edtActionLines->text()).value_or(0);
    // checkedId is -1 when no button is checked, as after loading a value off the list, and that
    // is stored as 0, the first item.
    config.AlwaysCapture = radAlwaysCapture->checkedId() >= 0 ? radAlwaysCapture->checkedId() : 0;
    config.UseASCIICtrlCodes = chkUseASCIICtrlCodes->isChecked();
    config.DataBGColor = cbxDataBGColor->Color();
    config.TraceFGColor = cbxTraceFGColor->Color();
    config.TraceBGColor = cbxTraceBGColor->Color();
    return config;
}

void TfrmProperties::edtLinesChange()
{
    btnOK->setEnabled(IsWholeNumberText(edtDisplayLines->text()) && IsWholeNumberText(edtActionLines->text()));
}

namespace {

// Deletes lines from the top until no more than limit remain; a limit of 0
// or less keeps every line.
void TrimToLimit(DisplaySink& display, int limit)
{
    // Example: a limit of 1000 with 1200 lines deletes the top 200; a limit of 0, or only 800
    // lines, leaves the display alone. The DisplayUpdate object is held only around the deletion,
    // and only when one is needed.
    if (limit > 0 && display.Count() > limit) {
        DisplayUpdate update(display);
        DeleteLinesAbove(display, limit);
    }
}

void TrimToLimit(TraceSink& trace, int limit)
{
    DeleteLinesAbove(trace, limit);
}

} // namespace

void AcceptProperties(QWidget* parent, const TPropertiesConfig& values, TPropertiesConfig& config,
                      MonitorEngine& engine, const std::function<void(const TPropertiesConfig&)>& applyColours)
{
    // config and the engine state take the values before anything is written, so the values hold
    // for this run even when CONFIG.INI cannot be written.
    config = values;
    ApplyPropertiesToState(values, engine.State());
    // Trimming also happens before the write, so the new limits apply even when saving fails.
    TrimToLimit(engine.Display(), values.DisplayLines);
    TrimToLimit(engine.Trace(), values.ActionLines);
    try {
        IniFile ini = ConfigIniForWriting();
        SavePropertiesConfig(ini, values);
    } catch (const EIniFileError& error) {
        // The user is told that the preferences were not kept; they still
        // hold for this run.
        ShowMessage(parent, QString::fromUtf8(error.what()));
        // Returning here skips applyColours, so after a failed write the old colours stay on
        // screen although config holds the new ones.
        return;
    }
    // applyColours may be empty, and then the colours are left as they are.
    if (applyColours)
        applyColours(values);
}

bool RunProperties(QWidget* parent, TPropertiesConfig& config, MonitorEngine& engine,
                   const std::function<void(const TPropertiesConfig&)>& applyColours)
{
    TfrmProperties dialog(parent);
    dialog.LoadControls(PropertiesFromState(engine.State(), config));
    const TDialogPlacement placement = DialogPlacement(QStringLiteral("Properties"));
    RestorePlacement(dialog, placement);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Placement is saved whether the dialog was accepted or cancelled, so a moved or resized
    // dialog reopens where it was left.
    SavePlacement(dialog, placement);
    if (accepted)
        AcceptProperties(parent, dialog.Values(), config, engine, applyColours);
    return accepted;
}

void ApplyColours(QWidget& dataDisplay, QWidget& tracePanel, const TPropertiesConfig& config)
{
    // Each palette is copied, changed only in its Base (and, for the trace panel, Text) role and
    // set back, so its other roles are kept.
    QPalette data = dataDisplay.palette();
    data.setColor(QPalette::Base, ColorFromTColor(config.DataBGColor));
    dataDisplay.setPalette(data);

    QPalette trace = tracePanel.palette();
    trace.setColor(QPalette::Base, ColorFromTColor(config.TraceBGColor));
    trace.setColor(QPalette::Text, ColorFromTColor(config.TraceFGColor));
    tracePanel.setPalette(trace);
}

} // namespace qv
