#pragma once

// Binds the project files, CONFIG.INI and the Properties and Font dialogs to
// the main window: "Quick start ..." and the File-menu project commands, "Properties",
// "Save action trace to capture file", "Font ...", and the engine hooks that
// read the "Config" values and the last-used configuration when the window
// is first shown and write the configuration back when it goes. The "Ports"
// section is read at once.

#include "files/GlobalSettings.h"
#include "files/ProjectSession.h"
#include "ui/ProjectCommands.h"

#include <QObject>

namespace qv {

class TfrmMain;

class TProjectAndSettings : public QObject {
public:
    // Lives as a child of the window and serves it until it goes.
    explicit TProjectAndSettings(TfrmMain& window);

    // "&Open configuration ..." after its dialog, for a project named on the
    // command line.
    void OpenProjectFile(const QString& fileName);

private:
    void LoadGlobalSettings();
    void ApplyColours(const TPropertiesConfig& config);

    TfrmMain& m_window;
    ProjectSession m_session;
    ProjectCommands m_commands;
    TPropertiesConfig m_properties;
};

// Creates the binding for the window; call once, before the window is shown.
TProjectAndSettings& InstallProjectAndSettings(TfrmMain& window);

} // namespace qv
