#pragma once

// The "Quick start" wizard: five pages over the quick-start form model, the
// page list beside them, and RunQuickStart for the main window's command.

#include "portconfig/QuickStart.h"
#include "ui/FormBinding.h"

#include <QWizard>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace qv {

class ProjectSession;
class TfrmMain;

class TfrmQuickStart : public QWizard {
    Q_OBJECT
public:
    TfrmQuickStart(QWidget* owner, TCaptureSettings& settings);

    TQuickStartForm& Form() { return m_form; }
    // FormShow: reads the connection types and finds the ports.
    void LoadControls(const QString& connectionsFile, const PortDiscovery& discovery);

    int nextId() const override;
    bool validateCurrentPage() override;
    void done(int result) override;

    QListWidget* RouteMap() const { return m_routeMap; }

private:
    QWizardPage* createPage(int page);
    QWizardPage* createWelcomePage();
    QWizardPage* createCommsPage();
    QWizardPage* createCapturePage();
    QWizardPage* createInteractionPage();
    QWizardPage* createFinishPage();
    QGroupBox* createSidePanel(const QString& title, const QString& side, bool& assertDTR, bool& assertRTS,
                               int& port, QComboBox*& portList);

    // Shows the form model in the widgets without running their handlers.
    void ShowForm();
    // Back, Next and the page list after a change of type or port.
    void UpdateNavigation();
    void UpdateBaudRateError();
    void UpdateTimeoutError();
    void JumpTo(int page);

    TQuickStartForm m_form;
    TFormBinding m_binding;
    QTableWidget* m_grid = nullptr;
    QGroupBox* m_dceGroup = nullptr;
    QLabel* m_baudRateError = nullptr;
    QLabel* m_timeoutError = nullptr;
    QLabel* m_finishError = nullptr;
    QListWidget* m_routeMap = nullptr;
};

// Runs the wizard modally on settings (which it fills in place on Finish);
// false when it was cancelled.
bool RunQuickStart(QWidget* owner, TCaptureSettings& settings, TQuickStartResult& result);

// "Quick start ...": runs the wizard on default settings and applies the
// result to the window: stops, sets both ports and the settings, saves the
// configuration under its name in the program's folder and makes it the
// project, opens the capture file, starts monitoring when asked to and shows
// the send panel for an interactive session.
void mniQuickStartClick(TfrmMain& window, ProjectSession& session);

} // namespace qv
