#pragma once

// The File-menu commands on project files: "&New configuration", "&Open
// configuration ...", "&Save configuration" and "Save configuration &As ...",
// with their file dialogs. A save that cannot be written is reported in a
// message box ("Unable to write to " + path) rather than passing silently.

#include <QString>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace qv {

class ProjectSession;

// "Comm configuration file (*.ccf)" and "All files (*)": every file, with an extension or without.
QString ProjectFileFilter();
// The dialogs as the commands show them, starting in the program's folder
// (the user's folder when the program's cannot be written) and proposing
// proposed.
std::unique_ptr<QFileDialog> MakeOpenProjectDialog(QWidget* parent, const QString& proposed);
std::unique_ptr<QFileDialog> MakeSaveProjectDialog(QWidget* parent, const QString& proposed);

class ProjectCommands {
public:
    // Answers the chosen file, or an empty text on Cancel.
    using FileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;

    ProjectCommands(QWidget* parent, ProjectSession& session);

    void mniNewProjectClick();
    void mniOpenProjectClick();
    void mniSaveProjectClick();
    void btnSaveProjectAsClick();

    // The dialogs, replaceable for tests.
    FileChooser ChooseOpenFile;
    FileChooser ChooseSaveFile;

private:
    // Runs a save, reporting a file that cannot be written.
    void Saving(const std::function<void()>& save);

    QWidget* m_parent;
    ProjectSession& m_session;
};

} // namespace qv
