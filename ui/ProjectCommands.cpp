/*
 * Runs the project-file menu commands against a ProjectSession and picks files through two
 * replaceable chooser functions, which by default show the Qt file dialogs built here. Save falls
 * back to Save As while the project has no name. Both saves run inside Saving, which turns an
 * EIniFileError into a message box instead of letting it leave the menu handler.
 */
#include "ui/ProjectCommands.h"

#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectSession.h"
#include "ui/FileDialogs.h"
#include "ui/MessagePresenter.h"

#include <QFileDialog>

namespace qv {
namespace {

std::unique_ptr<QFileDialog> MakeProjectDialog(QWidget* parent, const QString& title, const QString& proposed)
{
    // Every dialog starts in the writable program folder, filtered to .ccf files, and a chosen
    // name without a suffix gets .ccf added.
    auto dialog = std::make_unique<QFileDialog>(parent, title, ProgramFolder::WritableFolder(), ProjectFileFilter());
    dialog->setDefaultSuffix(QStringLiteral("ccf"));
    // An empty proposal, as for an unnamed project, leaves the dialog with no file selected.
    if (!proposed.isEmpty())
        dialog->selectFile(proposed);
    return dialog;
}

} // namespace

QString ProjectFileFilter()
{
    return QStringLiteral("Comm configuration file (*.ccf);;All files (*)");
}

std::unique_ptr<QFileDialog> MakeOpenProjectDialog(QWidget* parent, const QString& proposed)
{
    auto dialog = MakeProjectDialog(parent, QStringLiteral("Open comm port configuration"), proposed);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveProjectDialog(QWidget* parent, const QString& proposed)
{
    auto dialog = MakeProjectDialog(parent, QStringLiteral("Save comm port configuration"), proposed);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation is turned on explicitly, so saving over an existing file asks first.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    return dialog;
}

ProjectCommands::ProjectCommands(QWidget* parent, ProjectSession& session)
    : ChooseOpenFile([](QWidget* owner, const QString& proposed) { return RunForOneFile(*MakeOpenProjectDialog(owner, proposed)); })
    , ChooseSaveFile([](QWidget* owner, const QString& proposed) { return RunForOneFile(*MakeSaveProjectDialog(owner, proposed)); })
    , m_parent(parent)
    , m_session(session)
{
}

void ProjectCommands::mniNewProjectClick()
{
    m_session.NewProject();
}

void ProjectCommands::mniOpenProjectClick()
{
    m_session.PrepareOpenProject();
    // The current project name is proposed. An empty answer (Cancel) opens nothing and leaves the
    // session as PrepareOpenProject left it.
    const QString fileName = ChooseOpenFile(m_parent, m_session.ProjectName());
    if (!fileName.isEmpty())
        m_session.OpenProject(fileName);
}

void ProjectCommands::mniSaveProjectClick()
{
    if (m_session.ProjectName().isEmpty())
        btnSaveProjectAsClick();
    else
        Saving([this] { m_session.SaveProject(); });
}

void ProjectCommands::btnSaveProjectAsClick()
{
    const QString fileName = ChooseSaveFile(m_parent, m_session.ProjectName());
    if (!fileName.isEmpty())
        Saving([this, &fileName] { m_session.SaveProjectAs(fileName); });
}

void ProjectCommands::Saving(const std::function<void()>& save)
{
    try {
        save();
    } catch (const EIniFileError& error) {
        // The error's text, decoded as UTF-8, becomes the message; the session is left as the
        // failed save left it.
        ShowMessage(m_parent, QString::fromUtf8(error.what()));
    }
}

} // namespace qv
