/*
 * Runs the monitor-mode dialog: a destination folder with a browse button, file names from date
 * and time or from a prefix, and an interval in minutes. LoadControls fills the controls from a
 * TMonitorMode, CheckValues keeps OK enabled only while every value passes, and TakeValues writes
 * them back. RunMonitorMode shows the dialog at its saved placement; on OK, AcceptMonitorMode
 * stores the values in the rotation's mode, writes them to the config file and starts the
 * rotation. Browsing goes through the ChooseFolder and AskCreateFolder members, which default to
 * ChooseMonitorModeFolder and AskToCreate.
 */
#include "ui/MonitorModeDialog.h"

#include "files/IniFile.h"
#include "files/MonitorMode.h"
#include "files/ProgramFolder.h"
#include "portconfig/NumberText.h"
#include "ui/DialogPlacement.h"
#include "ui/MessagePresenter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {
namespace {

const QString DialogCaption = QStringLiteral("Open in monitor mode");

// An interval as the dialog shows it: one decimal, or as many more as the
// value needs, so that OK keeps what was set.
QString IntervalText(double minutes)
{
    // Tries one decimal and adds more until the text reads back as the same value. For 0.25, no
    // one-decimal text reads back as 0.25, so the loop goes on to two decimals and returns "0.25".
    constexpr int MostDecimals = 9;
    for (int decimals = 1; decimals < MostDecimals; ++decimals) {
        const QString text = DecimalToText(minutes, decimals);
        if (DecimalFromText(text) == minutes)
            return text;
    }
    // Only reached when no text of one to eight decimals reads back exactly, such as one third.
    return DecimalToText(minutes, MostDecimals);
}

bool AskToCreate(QWidget* parent, const QString& folder)
{
    // Any answer but Yes, including closing the box, counts as no.
    return QMessageBox::question(parent, DialogCaption,
                                 QStringLiteral("The folder %1 does not exist. Create it?").arg(folder))
           == QMessageBox::Yes;
}

// Qt's folder chooser refuses a folder that does not exist; this one hands
// it back, to be created once the user agrees.
class TFolderChooser : public QFileDialog {
public:
    TFolderChooser(QWidget* parent, const QString& caption) : QFileDialog(parent, caption)
    {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        // The non-native dialog is needed because only it has the Qt child widgets that findChild
        // looks up below.
        setOption(QFileDialog::DontUseNativeDialog);
        // The chooser turns its button off for a name that does not exist;
        // this runs after it and turns the button on again.
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // If either child is not found, the chooser keeps the stock behaviour of refusing names
        // that do not exist.
        if (name && buttons)
            connect(name, &QLineEdit::textChanged, this, [buttons](const QString& text) {
                if (QPushButton* choose = buttons->button(QDialogButtonBox::Open); choose && !text.isEmpty())
                    choose->setEnabled(true);
            });
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A single path that does not exist skips QFileDialog::accept, which would refuse it.
        // QDialog::accept still closes the dialog as accepted, and selectedFiles hands the path to
        // the caller.
        if (chosen.size() == 1 && !QFileInfo::exists(chosen.first())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

TfrmMonitorMode::TfrmMonitorMode(QWidget* parent)
    : QDialog(parent), ChooseFolder(ChooseMonitorModeFolder), AskCreateFolder(AskToCreate)
{
    setObjectName(QStringLiteral("frmMonitorMode"));
    setWindowTitle(DialogCaption);

    edtDestFolder = new QLineEdit(this);
    edtDestFolder->setObjectName(QStringLiteral("edtDestFolder"));
    edtDestFolder->setMinimumWidth(320);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse for the folder"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtDestFolder);
    folderRow->addWidget(btnBrowse);

    auto* nameGroup = new QGroupBox(QStringLiteral(" File name "), this);
    radDateTime = new QRadioButton(QStringLiteral("Use date and time"), nameGroup);
    radDateTime->setObjectName(QStringLiteral("radDateTime"));
    radDateTime->setChecked(true);
    radUsePrefix = new QRadioButton(QStringLiteral("Use prefix"), nameGroup);
    radUsePrefix->setObjectName(QStringLiteral("radUsePrefix"));
    edtPrefix = new QLineEdit(nameGroup);
    edtPrefix->setObjectName(QStringLiteral("edtPrefix"));
    auto* nameLayout = new QFormLayout(nameGroup);
    nameLayout->addRow(radDateTime);
    nameLayout->addRow(radUsePrefix);
    nameLayout->addRow(QStringLiteral("Prefix"), edtPrefix);

    edtInterval = new QLineEdit(QStringLiteral("60"), this);
    edtInterval->setObjectName(QStringLiteral("edtInterval"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Destination folder"), folderRow);
    form->addRow(nameGroup);
    form->addRow(QStringLiteral("Interval (minutes)"), edtInterval);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setText(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK starts off; CheckValues turns it on once the values pass.
    btnOK->setEnabled(false);
    btnOK->setAutoDefault(false);
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    btnCancel->setText(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With OK not auto-default and Cancel as the default button, Enter in a field cancels instead
    // of accepting.
    btnCancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (QLineEdit* edit : {edtDestFolder, edtPrefix, edtInterval})
        connect(edit, &QLineEdit::textChanged, this, &TfrmMonitorMode::CheckValues);
    // The two radio buttons are exclusive siblings, so this one signal also fires when "Use
    // prefix" is checked.
    connect(radDateTime, &QRadioButton::toggled, this, &TfrmMonitorMode::CheckValues);
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmMonitorMode::btnBrowseClick);
}

void TfrmMonitorMode::LoadControls(const TMonitorMode& mode)
{
    radDateTime->setChecked(mode.UseTime);
    radUsePrefix->setChecked(!mode.UseTime);
    edtPrefix->setText(mode.Prefix);
    edtInterval->setText(IntervalText(mode.Interval));
    edtDestFolder->setText(mode.Path);
    // Called directly because setText emits no textChanged when the text is unchanged, for example
    // an empty folder loaded into the empty field.
    CheckValues();
}

void TfrmMonitorMode::TakeValues(TMonitorMode& mode) const
{
    mode.UseTime = radDateTime->isChecked();
    mode.Prefix = edtPrefix->text();
    // A text that does not read as a number becomes 0.0, the same value CheckValues tested.
    mode.Interval = DecimalFromText(edtInterval->text()).value_or(0.0);
    mode.Path = edtDestFolder->text();
}

void TfrmMonitorMode::CheckValues()
{
    const QString folder = edtDestFolder->text();
    const double interval = DecimalFromText(edtInterval->text()).value_or(0.0);
    // The prefix only counts with prefix names.
    edtPrefix->setEnabled(radUsePrefix->isChecked());
    // The folder must already exist as a directory, prefix names need a non-empty prefix, and the
    // interval must pass IsMonitorModeInterval.
    btnOK->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir()
                      && (radDateTime->isChecked() || !edtPrefix->text().isEmpty())
                      && IsMonitorModeInterval(interval));
}

void TfrmMonitorMode::btnBrowseClick()
{
    const QString chosen = ChooseFolder(this, edtDestFolder->text());
    // An empty result means the chooser was cancelled.
    if (chosen.isEmpty())
        return;
    if (!QFileInfo::exists(chosen)) {
        if (!AskCreateFolder(this, chosen))
            return;
        // mkpath also creates any missing parent folders.
        if (!QDir().mkpath(chosen)) {
            ShowMessage(this, QStringLiteral("Unable to create the folder %1.").arg(chosen));
            return;
        }
    }
    // Setting the text fires textChanged, so CheckValues runs again for the new folder.
    edtDestFolder->setText(EnsureTrailingSlash(QDir::cleanPath(chosen)));
}

QString ChooseMonitorModeFolder(QWidget* parent, const QString& typedFolder)
{
    TFolderChooser dialog(parent, QStringLiteral("Destination folder"));
    // Opens at the typed folder; when it does not exist, at the nearest
    // folder above it that does, with the missing part proposed.
    QString start = QDir::cleanPath(QDir(typedFolder).absolutePath());
    QString missing;
    // The check against the root directory ends the walk even when no folder on the path exists.
    while (!QFileInfo(start).isDir() && start != QDir::rootPath()) {
        const QFileInfo info(start);
        missing = missing.isEmpty() ? info.fileName() : info.fileName() + u'/' + missing;
        start = info.absolutePath();
    }
    dialog.setDirectory(start);
    if (!missing.isEmpty())
        dialog.selectFile(missing);
    // A cancelled chooser returns an empty text, which btnBrowseClick treats as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void AcceptMonitorMode(QWidget* parent, const TfrmMonitorMode& dialog, MonitorModeRotation& rotation)
{
    TMonitorMode& mode = rotation.MonitorMode();
    // The values go into the rotation's own mode before Start, so the new run uses them.
    dialog.TakeValues(mode);
    try {
        // Only EIniFileError is caught here; any other error from writing goes on to the caller.
        IniFile ini = ConfigIniForWriting();
        SaveMonitorModeConfig(ini, mode.Config());
    } catch (const EIniFileError& error) {
        // Monitor mode runs all the same; the user learns that the settings
        // were not kept for the next run.
        ShowMessage(parent, QString::fromUtf8(error.what()));
    }
    rotation.Start();
}

bool RunMonitorMode(QWidget* parent, MonitorModeRotation& rotation)
{
    TfrmMonitorMode dialog(parent);
    dialog.LoadControls(rotation.MonitorMode());
    // The placement is restored before the dialog is shown and saved after it closes, whether the
    // user accepted or cancelled.
    const TDialogPlacement placement = DialogPlacement(QStringLiteral("MonitorModeDlg"));
    RestorePlacement(dialog, placement);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    SavePlacement(dialog, placement);
    if (accepted)
        AcceptMonitorMode(parent, dialog, rotation);
    return accepted;
}

} // namespace qv
