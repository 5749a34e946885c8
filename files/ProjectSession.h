#pragma once

// The current project: ProjectName with the window title, loading and saving
// the configuration (project files and the last-used configuration in
// CONFIG.INI) with the highlight-theme step, and the steps of the File-menu
// commands that follow their dialogs. The main window owns one; the headless
// front end uses it to load CONFIG.INI and a project file without writing
// anything.

#include "engine/CaptureSettings.h"
#include "files/ProjectFile.h"

#include <QString>

#include <functional>

namespace qv {

class SerialPort;

// Operations the project needs from the rest of the program; an empty hook
// does nothing.
struct ProjectHooks {
    std::function<void()> StopMonitoring;
    std::function<void()> CloseCaptureFile;
    std::function<void(bool show)> ShowSendPanel;
    // The device-parameters dialog on both ports and the capture settings.
    std::function<void()> ShowDeviceParameters;
    std::function<void(const QString& title)> SetWindowTitle;
    // Empties the display's keyword list and fills it from the named theme;
    // false when there is no theme of that name. Unset: the name is kept.
    std::function<bool(const QString& theme)> LoadHighlightKeywords;
    // Re-applies the keyword highlighting to the whole display.
    std::function<void()> ApplyHighlighting;
};

class ProjectSession {
public:
    // The session works on state the main window (or engine) owns.
    ProjectSession(SerialPort& dte, SerialPort& dce, TCaptureSettings& settings, QString& projectName,
                   QString& currentTheme);

    ProjectHooks& Hooks() { return m_hooks; }

    const QString& ProjectName() const { return m_projectName; }
    // Stops monitoring, stores the name and sets the title; an empty name
    // then runs the device-parameters dialog, any other loads that file.
    void SetProjectName(const QString& value);
    const QString& CurrentTheme() const { return m_currentTheme; }

    // Loads a configuration and applies its theme. A project load first
    // hides the send panel. Both ports must be closed.
    void LoadSettings(const QString& fileName, ConfigurationFile kind);
    void LoadSettings(const IniFile& ini, ConfigurationFile kind);
    // Throws EIniFileError ("Unable to write to " + path).
    void SaveSettings(const QString& fileName, ConfigurationFile kind) const;

    // The last-used configuration: read from CONFIG.INI (never writes it),
    // and written back together with the "Ports" section (throws
    // EIniFileError).
    void LoadLastUsedConfiguration();
    void SaveLastUsedConfiguration() const;

    // --- File-menu steps.
    // "&New configuration": closes the capture file, stops, resets the
    // capture settings, makes the project untitled (running the
    // device-parameters dialog on the defaults, whose choices stay) and hides
    // the send panel; the ports keep their line parameters.
    void NewProject();
    // "&Open configuration ...", before the dialog: closes the capture file
    // and stops.
    void PrepareOpenProject();
    // ... and after OK: loads the file and makes it the project.
    void OpenProject(const QString& fileName);
    // "&Save configuration" on a named project: writes it without stopping
    // anything. Returns false (and does nothing) for an untitled project,
    // which takes Save As.
    bool SaveProject();
    // "Save configuration &As ..." after OK: writes the file, then makes it
    // the project. Throws EIniFileError, leaving the project as it was.
    void SaveProjectAs(const QString& fileName);

private:
    void ApplyTheme(const QString& theme);

    SerialPort& m_dte;
    SerialPort& m_dce;
    TCaptureSettings& m_settings;
    QString& m_projectName;
    QString& m_currentTheme;
    ProjectHooks m_hooks;
};

} // namespace qv
