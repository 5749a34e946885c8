/*
 * Binds the tool bar's macro actions to a TMacroRecorder. The constructor fills the window's
 * command hooks with the five click handlers and listens for the recorder's two finish signals.
 * The current file is kept in m_macroFile and shown by the label named "lblMacro". Each handler
 * chooses or checks that file, hands it to the recorder through its FileName, and then uses
 * SetItems to enable only the buttons that fit the new state. m_recording is set when recording
 * starts and cleared on recordFinished, so a stop request reaches the recorder only while a
 * recording runs.
 */
#include "ui/MacroCommands.h"

#include "files/ProgramFolder.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace qv {
namespace {

// Default ChooseFile: a modal open dialog on the given folder, filtered to .mac files. When
// mustExist is false any name may be typed, and a name typed without a suffix gets ".mac".
// Whatever RunForOneFile returns is passed on unchanged.
QString runMacroDialog(QWidget* parent, const QString& folder, bool mustExist)
{
    QFileDialog dialog(parent, QStringLiteral("Open macro file"), folder,
                       QStringLiteral("Macro files (*.mac);;All files (*.*)"));
    dialog.setObjectName(QStringLiteral("dlgOpenMacro"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mac"));
    return RunForOneFile(dialog);
}

bool askYesNo(QWidget* parent, const QString& question)
{
    // Default Confirm: true only for Yes; No is the default button, so pressing Enter declines.
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

// The label is looked up once, by object name, in the speed bar, so the tool bar must already hold
// "lblMacro" when this runs. Assigning the hooks replaces any handlers set there before.
TMacroCommands::TMacroCommands(TfrmMain& window)
    : QObject(&window)
    , ChooseFile(runMacroDialog)
    , Confirm(askYesNo)
    , m_window(window)
    , m_label(window.SpeedBar()->findChild<QLabel*>(QStringLiteral("lblMacro")))
{
    TMainWindowHooks& hooks = window.CommandHooks();
    hooks.btnOpenMacroClick = [this] { mniOpenMacroClick(); };
    hooks.btnNewMacroClick = [this] { mniNewMacroClick(); };
    hooks.btnRecordMacroClick = [this] { mniRecordMacroClick(); };
    hooks.btnStopMacroRecordingClick = [this] { mniStopRecordMacroClick(); };
    hooks.btnPlayMacroClick = [this] { mniPlayMacroClick(); };

    // recordFinished also arrives when saving fails, so the flag is cleared and the buttons go
    // back to idle either way.
    connect(&m_recorder, &TMacroRecorder::recordFinished, this, [this] {
        m_recording = false;
        SetIdle();
    });
    connect(&m_recorder, &TMacroRecorder::playbackFinished, this, [this] { SetIdle(); });
}

QString TMacroCommands::MacroFolder()
{
    // WritableFolder() is used with "Macro/" appended directly and no separator added. Every
    // dialog calls this, so the folder is made again if it was removed while the program runs; the
    // result of mkpath is ignored.
    const QString folder = ProgramFolder::WritableFolder() + QStringLiteral("Macro/");
    QDir().mkpath(folder);
    return folder;
}

// The flags go, in order, to Record, Stop, Play, New and Open.
void TMacroCommands::SetItems(bool record, bool stop, bool play, bool newMacro, bool open)
{
    const TMainActions& a = m_window.Actions();
    a.btnRecordMacro->setEnabled(record);
    a.btnStopMacroRecording->setEnabled(stop);
    a.btnPlayMacro->setEnabled(play);
    a.btnNewMacro->setEnabled(newMacro);
    a.btnOpenMacro->setEnabled(open);
}

void TMacroCommands::SetIdle()
{
    SetItems(true, false, true, true, true);
}

void TMacroCommands::ShowMacroFile()
{
    // For example, a current file "a.mac" reads " Macro : a.mac "; with no file the label reads "
    // Macro : none ".
    m_label->setText(m_macroFile.isEmpty() ? QStringLiteral(" Macro : none ")
                                           : QStringLiteral(" Macro : ") + m_macroFile + QLatin1Char(' '));
}

bool TMacroCommands::ChooseMacroFile()
{
    const QString fileName = ChooseFile(&m_window, MacroFolder(), true);
    // On Cancel the previous current file is kept.
    if (fileName.isEmpty())
        return false;
    m_macroFile = fileName;
    return true;
}

// This is also the first step of Open and New, so a recording in progress is saved to its own file
// before the current file changes.
void TMacroCommands::mniStopRecordMacroClick()
{
    if (m_recording)
        m_recorder.StopRecording();
    SetIdle();
}

void TMacroCommands::mniOpenMacroClick()
{
    mniStopRecordMacroClick();
    ChooseMacroFile();
    ShowMacroFile();
    // After Cancel the previous file may be empty or gone from disk; then only New and Open stay
    // enabled.
    if (!m_macroFile.isEmpty() && QFileInfo::exists(m_macroFile))
        SetIdle();
    else
        SetItems(false, false, false, true, true);
}

void TMacroCommands::mniNewMacroClick()
{
    mniStopRecordMacroClick();
    // With mustExist false the name need not exist yet, so Play stays disabled until a recording
    // writes the file. On Cancel the buttons stay as SetIdle left them.
    const QString fileName = ChooseFile(&m_window, MacroFolder(), false);
    if (fileName.isEmpty())
        return;
    m_macroFile = fileName;
    ShowMacroFile();
    SetItems(true, false, false, true, true);
}

void TMacroCommands::mniRecordMacroClick()
{
    // Without a current file the user first picks an existing one; Cancel ends the command with
    // nothing recorded.
    if (m_macroFile.isEmpty()) {
        if (!ChooseMacroFile())
            return;
        ShowMacroFile();
    }
    if (QFileInfo::exists(m_macroFile) && !Confirm(&m_window, QStringLiteral("Overwrite existing file?")))
        return;
    m_recorder.FileName = m_macroFile;
    // Clicking "Stop macro recording" ends the recording; it is no part of it.
    QAction* stop = m_window.Actions().btnStopMacroRecording;
    // StartRecording throws EMacroFileError when the file cannot be written; in that case
    // m_recording and the buttons stay as they were.
    m_recorder.StartRecording([stop](const QWidget* target) {
        const auto* button = qobject_cast<const QToolButton*>(target);
        return button && button->defaultAction() == stop;
    });
    m_recording = true;
    SetItems(false, true, false, false, false);
}

void TMacroCommands::mniPlayMacroClick()
{
    // Not shown to the user: the command simply does nothing.
    if (m_macroFile.isEmpty() || !QFileInfo::exists(m_macroFile))
        throw std::runtime_error("Please select a macro to play.");
    m_recorder.FileName = m_macroFile;
    m_recorder.StartPlayback();
    // Every macro button stays disabled until playbackFinished calls SetIdle.
    SetItems(false, false, false, false, false);
}

TMacroCommands& InstallMacroCommands(TfrmMain& window)
{
    // The window owns the object as its QObject child, so the returned reference lives as long as
    // the window.
    return *new TMacroCommands(window);
}

} // namespace qv
