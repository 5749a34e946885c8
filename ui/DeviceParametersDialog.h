#pragma once

// The modal "Device parameters" dialog: the widgets of the device-parameters
// form, bound to its form model.

#include "engine/DevicePort.h"
#include "portconfig/DeviceParameters.h"
#include "portconfig/FindLineSettings.h"
#include "ui/FormBinding.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolBar;

namespace qv {

class SerialPort;

class TfrmDeviceParameters : public QDialog {
    Q_OBJECT
public:
    TfrmDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort,
                         TCaptureSettings& settings);

    TDeviceParametersForm& Form() { return m_form; }

    // Fills every control from the ports and the settings.
    void LoadControls();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void mniSaveClick();
    void mniCancelClick();
    void btnUseDTEClick();
    void btnSwapClick();
    void btnFindClick();
    void btnFindDTEClick();
    void btnFindDCEClick();
    // Searches the side's port for its line settings; found settings go to
    // the side's panel.
    void FindLineSettings(SerialPort& side, TPortPanel& panel);
    void SetSearching(bool searching);
    void SearchFinished(const std::optional<TLineCandidate>& found);

    QToolBar* createToolBar();
    QGroupBox* createPortPanel(const QString& title, const QString& side, TPortPanel& panel,
                               void (TDeviceParametersForm::*modeChange)(int));
    QGroupBox* createTerminatorPanel();
    QGroupBox* createCapturePanel();
    // Shows the form model in the widgets without running their handlers.
    void ShowForm();
    void ShowMessage(const QString& message);

    SerialPort& m_dtePort;
    SerialPort& m_dcePort;
    TDeviceParametersForm m_form;
    TFormBinding m_binding;
    QAction* m_findDTE = nullptr;
    QAction* m_findDCE = nullptr;
    QLabel* m_message = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::vector<QWidget*> m_panels;

    // The line-settings search and its own port.
    DevicePort AutoPort;
    TTimerSearchClock m_clock;
    TFindLineSettings m_search;
    TPortPanel* m_searchPanel = nullptr;
};

// Runs the dialog modally on the two ports and the settings, owned by owner.
// After "Accept" they hold the edited values; after "Cancel", or closing the
// window, they are as they were.
void ShowDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort,
                          TCaptureSettings& settings);

} // namespace qv
