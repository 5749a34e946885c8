#pragma once

// The macro group of the tool bar: "Open Macro", "New macro", "Record",
// "Stop macro recording", "Play macro", and the label that names the current
// macro file. Macro files live by default in the "Macro" folder of the
// program's folder, created when missing each time a file is chosen.

#include "ui/MacroRecorder.h"

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qv {

class TfrmMain;

class TMacroCommands : public QObject {
public:
    // Lives as a child of the window and serves its macro items until it goes.
    explicit TMacroCommands(TfrmMain& window);

    void mniOpenMacroClick();
    void mniNewMacroClick();
    void mniRecordMacroClick();
    void mniStopRecordMacroClick();
    void mniPlayMacroClick();

    const QString& MacroFile() const { return m_macroFile; }
    bool RecordingFlag() const { return m_recording; }
    TMacroRecorder& Recorder() { return m_recorder; }
    // The default folder of macro files, ending in "/", created when missing.
    static QString MacroFolder();

    // The dialogs, replaceable for tests. ChooseFile answers the chosen file
    // or an empty text on Cancel; mustExist is false for a new macro.
    std::function<QString(QWidget* parent, const QString& folder, bool mustExist)> ChooseFile;
    std::function<bool(QWidget* parent, const QString& question)> Confirm;

private:
    // Lets the user choose an existing file and makes it current; false on
    // Cancel.
    bool ChooseMacroFile();
    void ShowMacroFile();
    void SetItems(bool record, bool stop, bool play, bool newMacro, bool open);
    void SetIdle();

    TfrmMain& m_window;
    QLabel* m_label;
    TMacroRecorder m_recorder;
    QString m_macroFile;
    bool m_recording = false;
};

// Creates the binding for the window; call once.
TMacroCommands& InstallMacroCommands(TfrmMain& window);

} // namespace qv
