#pragma once

// The "Open in monitor mode" dialog (TfrmMonitorMode) and the command that
// runs it: the destination folder, date-and-time or prefix names, and the
// interval in minutes; OK stores them in CONFIG.INI and starts monitor mode.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qv {

class MonitorModeRotation;
struct TMonitorMode;

class TfrmMonitorMode : public QDialog {
    Q_OBJECT
public:
    // Given the folder typed so far, the folder the user chose (which need
    // not exist), or an empty text on cancel.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& typedFolder)>;
    // Whether the user agrees to create the missing folder.
    using CreateQuestion = std::function<bool(QWidget* parent, const QString& folder)>;

    explicit TfrmMonitorMode(QWidget* parent = nullptr);

    // Fills the controls: the naming, the prefix, the interval with at least
    // one decimal (60 shows as 60.0), then the folder.
    void LoadControls(const TMonitorMode& mode);
    // Gives the settings the values shown; only meaningful while "&OK" is
    // enabled.
    void TakeValues(TMonitorMode& mode) const;

    // Browse: the chosen folder replaces the folder text; a chosen folder
    // that does not exist is created once the user agrees.
    void btnBrowseClick();

    FolderChooser ChooseFolder;
    CreateQuestion AskCreateFolder;

    QLineEdit* edtDestFolder = nullptr;
    QToolButton* btnBrowse = nullptr;
    QRadioButton* radDateTime = nullptr;
    QRadioButton* radUsePrefix = nullptr;
    QLineEdit* edtPrefix = nullptr;
    QLineEdit* edtInterval = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // "&OK" is enabled exactly when the folder exists, a prefix is given
    // unless names are by date and time, and the interval is a number of
    // minutes monitor mode takes. Runs at every change of any field.
    void CheckValues();
};

// The folder chooser of the Browse button, opened at the typed folder (or the
// nearest folder above it that exists, the rest proposed as the name).
QString ChooseMonitorModeFolder(QWidget* parent, const QString& typedFolder);

// Steps of OK: takes the values, writes the four "Config" keys (a failure is
// shown; the values hold for this run) and starts monitor mode.
void AcceptMonitorMode(QWidget* parent, const TfrmMonitorMode& dialog, MonitorModeRotation& rotation);

// mniMonitorModeClick. Returns whether the dialog closed with OK.
bool RunMonitorMode(QWidget* parent, MonitorModeRotation& rotation);

} // namespace qv
