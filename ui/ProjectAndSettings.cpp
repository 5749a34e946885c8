/*
 * Wires the project session, the CONFIG.INI settings and the Properties and Font dialogs into the
 * main window by filling three sets of hooks. The session's project hooks reach back into the
 * window and the engine. The engine's hooks call in here to load the global settings and the
 * last-used configuration, and to save that configuration. The window's command hooks run the menu
 * commands. m_properties holds the window's copy of the Properties values between dialog runs, and
 * the port map is read from CONFIG.INI once, during construction.
 */
#include "ui/ProjectAndSettings.h"

#include "engine/PortMap.h"
#include "ui/DataDisplay.h"
#include "ui/DeviceParametersDialog.h"
#include "ui/FontDialog.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "ui/QuickStartDialog.h"
#include "ui/TracePanel.h"

#include <QPlainTextEdit>

namespace qv {

// m_commands is given m_session, which works because m_session is declared, and therefore built,
// before it.
TProjectAndSettings::TProjectAndSettings(TfrmMain& window)
    : QObject(&window)
    , m_window(window)
    , m_session(window.Engine().DTEComms(), window.Engine().DCEComms(), window.Engine().CaptureSettings(),
                window.Engine().State().ProjectName, window.Engine().State().CurrentTheme)
    , m_commands(&window, m_session)
{
    MonitorEngine& engine = window.Engine();

    ProjectHooks& project = m_session.Hooks();
    project.StopMonitoring = [&engine] { engine.StopMonitoring(); };
    // The capture-file part may fill its hook after this one is made.
    project.CloseCaptureFile = [&engine] { CallHook(engine.Hooks().CloseCaptureFile); };
    project.ShowSendPanel = [&window](bool show) { window.ShowSendPanel(show); };
    project.ShowDeviceParameters = [&window, &engine] {
        ShowDeviceParameters(&window, engine.DTEComms(), engine.DCEComms(), engine.CaptureSettings());
    };
    project.SetWindowTitle = [&window](const QString& title) { window.setWindowTitle(title); };
    project.LoadHighlightKeywords = [&window](const QString& theme) { return window.LoadHighlightKeywords(theme); };
    project.ApplyHighlighting = [&window] { window.ApplyHighlighting(); };

    EngineHooks& hooks = engine.Hooks();
    // LoadGlobalSettings replaces m_properties, so a Properties dialog opened later starts from
    // the values read here.
    hooks.LoadGlobalSettings = [this] { LoadGlobalSettings(); };
    hooks.LoadConfiguration = [this] { m_session.LoadLastUsedConfiguration(); };
    hooks.SaveConfiguration = [this] { m_session.SaveLastUsedConfiguration(); };

    TMainWindowHooks& commands = window.CommandHooks();
    commands.mniQuickStartClick = [this] { mniQuickStartClick(m_window, m_session); };
    commands.mniNewProjectClick = [this] { m_commands.mniNewProjectClick(); };
    commands.mniOpenProjectClick = [this] { m_commands.mniOpenProjectClick(); };
    commands.mniSaveProjectClick = [this] { m_commands.mniSaveProjectClick(); };
    // Save As from the menu goes through the same method as the Save As button.
    commands.mniSaveProjectAsClick = [this] { m_commands.btnSaveProjectAsClick(); };
    commands.mniPropertiesClick = [this] {
        // An accepted dialog updates m_properties in place, and the callback applies the new
        // colours to the window.
        RunProperties(&m_window, m_properties, m_window.Engine(),
                      [this](const TPropertiesConfig& config) { ApplyColours(config); });
    };
    // Each toggle writes its single key at once, with the checked state it is given.
    commands.btnSaveTraceClick = [](bool checked) {
        IniFile ini = ConfigIniForWriting();
        SaveEmbedTrace(ini, checked);
    };
    commands.mniReconnectClick = [](bool checked) {
        IniFile ini = ConfigIniForWriting();
        SaveReconnectLostDevices(ini, checked);
    };
    // The dialog starts from the data display's font and text colour, and the chosen font goes to
    // the annotation memo, the data display and Memo1 alike.
    commands.mniFontClick = [this] {
        const TDataDisplay& display = m_window.lbxComms();
        RunFontDialog(&m_window, {display.font(), display.palette().color(QPalette::Text)},
                      [this](const TFontChoice& choice) {
                          GiveFont(m_window.AnnotationMemo(), choice);
                          GiveFont(m_window.lbxComms(), choice);
                          GiveFont(m_window.Memo1(), choice);
                      });
    };

    LoadPortMap(ConfigIniForReading(), PortMap::instance());
}

void TProjectAndSettings::OpenProjectFile(const QString& fileName)
{
    // PrepareOpenProject runs first, as it does before the open dialog in mniOpenProjectClick, so
    // a project named on the command line goes through the same steps.
    m_session.PrepareOpenProject();
    m_session.OpenProject(fileName);
}

void TProjectAndSettings::LoadGlobalSettings()
{
    m_properties = LoadConfigIntoState(ConfigIniForReading(), m_window.Engine().State());
    ApplyColours(m_properties);
}

void TProjectAndSettings::ApplyColours(const TPropertiesConfig& config)
{
    // Qualified with qv:: to call the free function of the same name; unqualified, this member
    // would call itself.
    qv::ApplyColours(m_window.lbxComms(), m_window.Memo1(), config);
}

TProjectAndSettings& InstallProjectAndSettings(TfrmMain& window)
{
    // The object is not deleted here; its QObject parent, the window, deletes it when the window
    // goes.
    return *new TProjectAndSettings(window);
}

} // namespace qv
