/*
 * Ties the current project's name and theme to the configuration files, through references to
 * ports, settings and strings owned elsewhere. Loading goes through LoadConfiguration and then
 * ApplyTheme, which asks the LoadHighlightKeywords hook whether the theme exists. Any effect
 * outside this class, such as stopping, dialogs, panels or titles, is a hook call that does
 * nothing when the hook is unset. Each File-menu method fixes its own order of stopping, loading,
 * saving and naming.
 */
#include "files/ProjectSession.h"

#include "engine/EngineHooks.h"
#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "files/IniFile.h"

namespace qv {
// Only references are kept, so the ports, settings and both strings must outlive the session.
ProjectSession::ProjectSession(SerialPort& dte, SerialPort& dce, TCaptureSettings& settings, QString& projectName,
                               QString& currentTheme)
    : m_dte(dte), m_dce(dce), m_settings(settings), m_projectName(projectName), m_currentTheme(currentTheme)
{
}

void ProjectSession::SetProjectName(const QString& value)
{
    // Monitoring stops before the name changes and before the load below reconfigures the ports.
    CallHook(m_hooks.StopMonitoring);
    m_projectName = value;
    CallHook(m_hooks.SetWindowTitle, ProjectWindowTitle(value));
    if (value.isEmpty())
        CallHook(m_hooks.ShowDeviceParameters);
    else
        LoadSettings(value, ConfigurationFile::Project);
}

void ProjectSession::LoadSettings(const QString& fileName, ConfigurationFile kind)
{
    // A temporary IniFile for the path; the overload below does the work.
    LoadSettings(IniFile(fileName), kind);
}

void ProjectSession::LoadSettings(const IniFile& ini, ConfigurationFile kind)
{
    // Only a project load hides the send panel; loading CONFIG.INI leaves it as it is.
    if (kind == ConfigurationFile::Project)
        CallHook(m_hooks.ShowSendPanel, false);
    ApplyTheme(LoadConfiguration(ini, kind, {m_dte, m_dce, m_settings}));
}

void ProjectSession::ApplyTheme(const QString& theme)
{
    m_currentTheme = theme;
    // With no hook the name is kept unchecked. With a hook that returns false the name is cleared,
    // so the next save writes an empty theme. Highlighting is re-applied in both cases.
    if (m_hooks.LoadHighlightKeywords && !m_hooks.LoadHighlightKeywords(theme))
        m_currentTheme.clear();
    CallHook(m_hooks.ApplyHighlighting);
}

void ProjectSession::SaveSettings(const QString& fileName, ConfigurationFile kind) const
{
    IniFile ini(fileName);
    SaveConfiguration(ini, kind, m_dte, m_dce, m_settings, m_currentTheme);
}

void ProjectSession::LoadLastUsedConfiguration()
{
    LoadSettings(ConfigIniForReading(), ConfigurationFile::ConfigIni);
}

void ProjectSession::SaveLastUsedConfiguration() const
{
    // The outer update spans both the configuration and the port map, so CONFIG.INI is written
    // once.
    IniFile ini = ConfigIniForWriting();
    // Both groups in one write.
    IniFileUpdate update(ini);
    SaveConfiguration(ini, ConfigurationFile::ConfigIni, m_dte, m_dce, m_settings, m_currentTheme);
    SavePortMap(ini, PortMap::instance());
    update.Commit();
}

void ProjectSession::NewProject()
{
    CallHook(m_hooks.CloseCaptureFile);
    CallHook(m_hooks.StopMonitoring);
    // The defaults come before the dialog, so what the user chooses there
    // stays.
    m_settings.SetDefaults();
    // With an empty name this stops monitoring again, shows the untitled title and runs the dialog
    // on the defaults just set.
    SetProjectName(QString());
    CallHook(m_hooks.ShowSendPanel, false);
}

void ProjectSession::PrepareOpenProject()
{
    CallHook(m_hooks.CloseCaptureFile);
    CallHook(m_hooks.StopMonitoring);
}

void ProjectSession::OpenProject(const QString& fileName)
{
    // SetProjectName then sees a non-empty name and loads the same file a second time.
    LoadSettings(fileName, ConfigurationFile::Project);
    SetProjectName(fileName);
}

bool ProjectSession::SaveProject()
{
    // An untitled project has no file to write, so the caller must go to Save As.
    if (m_projectName.isEmpty())
        return false;
    SaveSettings(m_projectName, ConfigurationFile::Project);
    return true;
}

void ProjectSession::SaveProjectAs(const QString& fileName)
{
    // Saving comes first, so a thrown EIniFileError leaves the name unchanged. Naming then reloads
    // the file just written.
    SaveSettings(fileName, ConfigurationFile::Project);
    SetProjectName(fileName);
}

} // namespace qv
