#pragma once

// The "Properties" dialog (TfrmProperties) and the Properties command: the
// line limits of the data display and the trace panel, the control-code
// choice, the capture-file automation and three colours, kept in section
// "Config" of CONFIG.INI.

#include "files/GlobalSettings.h"
#include "ui/ColorBox.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QWidget;
class QPushButton;

namespace qv {

class MonitorEngine;

class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProperties(QWidget* parent = nullptr);

    // Fills every control from the values.
    void LoadControls(const TPropertiesConfig& config);
    // The values shown; the line limits as the edits' numbers with
    // surrounding blanks removed. Only meaningful while "&OK" is enabled.
    TPropertiesConfig Values() const;

    QLineEdit* edtDisplayLines = nullptr;
    QCheckBox* chkUseASCIICtrlCodes = nullptr;
    TColorBox* cbxDataBGColor = nullptr;
    QLineEdit* edtActionLines = nullptr;
    TColorBox* cbxTraceFGColor = nullptr;
    TColorBox* cbxTraceBGColor = nullptr;
    QButtonGroup* radAlwaysCapture = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // "&OK" is enabled exactly when both limits are whole numbers.
    void edtLinesChange();
};

// Step "OK" of the Properties command: gives the new values to config and to
// the engine's state, trims the data display and the trace panel to limits
// above 0, writes the seven keys to CONFIG.INI and, when all were written,
// applies the colours. A write that fails is reported in a message box; the
// values stay in effect for the run.
void AcceptProperties(QWidget* parent, const TPropertiesConfig& values, TPropertiesConfig& config,
                      MonitorEngine& engine, const std::function<void(const TPropertiesConfig&)>& applyColours);

// mniPropertiesClick. config is the window's copy of the values (its colours
// in particular); the engine's state supplies the line limits, automation and
// control-code choice. Returns whether the dialog closed with OK.
bool RunProperties(QWidget* parent, TPropertiesConfig& config, MonitorEngine& engine,
                   const std::function<void(const TPropertiesConfig&)>& applyColours);

// The three colours given to the data display (background) and the trace
// panel (text and background).
void ApplyColours(QWidget& dataDisplay, QWidget& tracePanel, const TPropertiesConfig& config);

} // namespace qv
