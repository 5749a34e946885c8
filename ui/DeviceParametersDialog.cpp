/*
 * Runs the device parameters dialog: two port panels, a terminator panel and a capture panel whose
 * controls m_binding ties to fields of a TDeviceParametersForm. Each command that changes the
 * form, such as a mode change, Normalize, Swap or a finished search, is followed by ShowForm,
 * which asks the binding to show the form again. Accept asks the form to check and store its
 * values and closes the dialog only if nothing is thrown; conversion errors and port conflicts
 * appear in a red label. A line-settings search on one port disables the panels and the tool bar,
 * and it keeps the dialog open until the search ends.
 */
#include "ui/DeviceParametersDialog.h"

#include "engine/TopLevelError.h"
#include "portconfig/NumberText.h"
#include "ui/DialogPlacement.h"
#include "ui/UseSettingsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace qv {
namespace {

// Turns typed letters to upper case as the port fields want them.
class PortTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every input is accepted once PortTextAsTyped has rewritten it, so the validator never
    // rejects a keystroke.
    State validate(QString& input, int&) const override
    {
        input = PortTextAsTyped(input);
        return Acceptable;
    }
};

// The dialog's position is stored under "DeviceParams": it is restored in the constructor and
// saved in done.
TDialogPlacement Placement()
{
    return DialogPlacement(QStringLiteral("DeviceParams"));
}

} // namespace

// m_search gets three callbacks: Testing puts the current candidate in the title, AskUseSettings
// asks the user (and is passed m_form.UseBoth), and Finished hands the result to SearchFinished.
TfrmDeviceParameters::TfrmDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort,
                                           TCaptureSettings& settings)
    : QDialog(owner)
    , m_dtePort(dtePort)
    , m_dcePort(dcePort)
    , m_form(dtePort, dcePort, settings)
    , m_search(AutoPort, m_clock,
               {.Testing =
                    // The search returns to the event loop between
                    // candidates, so the title shows without a forced paint.
                    [this](const TLineCandidate& candidate) {
                        setWindowTitle(QStringLiteral("Testing ... ") + CandidateText(candidate));
                    },
                .AskUseSettings =
                    [this](const TLineCandidate& candidate) {
                        return qv::AskUseSettings(this, CandidateTexts(candidate), m_form.UseBoth);
                    },
                .Finished = [this](std::optional<TLineCandidate> found) { SearchFinished(found); }})
    , m_binding(this)
{
    setObjectName(QStringLiteral("frmDeviceParameters"));
    setWindowTitle(QStringLiteral("Device parameters"));

    // One grid, so the lower panels line up with the port panels above them.
    m_panels = {createPortPanel(QStringLiteral("DTE Parameters"), QStringLiteral("DTE"), m_form.DTE,
                                &TDeviceParametersForm::DTEModeChange),
                createPortPanel(QStringLiteral("DCE Parameters"), QStringLiteral("DCE"), m_form.DCE,
                                &TDeviceParametersForm::DCEModeChange),
                createTerminatorPanel(), createCapturePanel()};
    // The four panels fill two columns: panel i goes to row i / 2, column i % 2, so DTE and DCE
    // share row 0 and the terminator and capture panels share row 1.
    auto* panels = new QGridLayout;
    for (int i = 0; i < int(m_panels.size()); ++i)
        panels->addWidget(m_panels[size_t(i)], i / 2, i % 2);
    // Equal stretch keeps both columns the same width.
    panels->setColumnStretch(0, 1);
    panels->setColumnStretch(1, 1);

    // Why an Accept did not close the dialog, or what a search ended with.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblAcceptError"));
    m_message->setStyleSheet(QStringLiteral("color: red;"));
    // The label stays hidden until ShowMessage; Accept and each search hide it again.
    m_message->hide();

    m_toolBar = createToolBar();
    auto* layout = new QVBoxLayout(this);
    // Set as the menu bar, the tool bar sits above the panels.
    layout->setMenuBar(m_toolBar);
    layout->addLayout(panels);
    layout->addWidget(m_message);

    // The dialog sees every key before its controls do (Escape stops a search).
    qApp->installEventFilter(this);
    RestorePlacement(*this, Placement());
    // The form is shown with its starting values here; ShowDeviceParameters then calls
    // LoadControls, which loads the form and shows it again.
    ShowForm();
}

QToolBar* TfrmDeviceParameters::createToolBar()
{
    auto* bar = new QToolBar(QStringLiteral("Device Parameters tool bar"), this);
    bar->setObjectName(QStringLiteral("tbDeviceParameters"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Uses the theme's icon by that name, or the style's standard pixmap where the theme has none.
    const auto icon = [this](const char* themeName, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(themeName), style()->standardIcon(fallback));
    };
    // Adds a tool bar action wired to a member handler, with the hint used as both tooltip and
    // status tip.
    const auto command = [&](const char* name, const QString& text, const QIcon& image,
                             const QString& hint, void (TfrmDeviceParameters::*handler)()) {
        QAction* action = bar->addAction(image, text, this, handler);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };

    // The Find button opens this menu, and its two entries are enabled afresh each time it opens.
    auto* findMenu = new QMenu(this);
    findMenu->setToolTipsVisible(true);
    const auto findEntry = [&](const char* name, const QString& text) {
        QAction* action = findMenu->addAction(text);
        action->setObjectName(QLatin1String(name));
        const QString hint = text + QStringLiteral("\n(passive mode only)");
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    m_findDTE = findEntry("btnFindDTE", QStringLiteral("DTE settings"));
    m_findDCE = findEntry("btnFindDCE", QStringLiteral("DCE settings"));
    connect(m_findDTE, &QAction::triggered, this, &TfrmDeviceParameters::btnFindDTEClick);
    connect(m_findDCE, &QAction::triggered, this, &TfrmDeviceParameters::btnFindDCEClick);
    // btnFindClick runs on aboutToShow, so the entries' enabled state matches the form at the
    // moment the menu opens.
    connect(findMenu, &QMenu::aboutToShow, this, &TfrmDeviceParameters::btnFindClick);
    auto* find = new QToolButton(bar);
    find->setObjectName(QStringLiteral("btnFind"));
    find->setText(QStringLiteral("Find"));
    find->setToolTip(QStringLiteral("Find"));
    find->setIcon(icon("edit-find", QStyle::SP_FileDialogContentsView));
    find->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup makes a click on Find open the menu at once; the button has no action of its
    // own.
    find->setPopupMode(QToolButton::InstantPopup);
    find->setMenu(findMenu);
    bar->addWidget(find);

    command("btnUseDTE", QStringLiteral("Normalize"), icon("go-next", QStyle::SP_ArrowRight),
            QStringLiteral("DCE uses DTE parameters"), &TfrmDeviceParameters::btnUseDTEClick);
    command("btnSwap", QStringLiteral("Swap"), icon("view-refresh", QStyle::SP_BrowserReload),
            QStringLiteral("Swap DTE and DCE parameters"), &TfrmDeviceParameters::btnSwapClick);
    command("mniSave", QStringLiteral("Accept"), icon("dialog-ok", QStyle::SP_DialogOkButton),
            QStringLiteral("Accept"), &TfrmDeviceParameters::mniSaveClick);
    command("mniCancel", QStringLiteral("Cancel"), icon("dialog-cancel", QStyle::SP_DialogCancelButton),
            QStringLiteral("Cancel"), &TfrmDeviceParameters::mniCancelClick);
    return bar;
}

QGroupBox* TfrmDeviceParameters::createPortPanel(const QString& title, const QString& side, TPortPanel& panel,
                                                 void (TDeviceParametersForm::*modeChange)(int))
{
    auto* box = new QGroupBox(title, this);
    auto* rows = new QFormLayout(box);

    // The mode list is bound to panel.Mode, and its OnShow step enables it only while
    // panel.ModeEnabled is true.
    QComboBox* mode = m_binding.List(this, QStringLiteral("cbx%1Mode").arg(side), ModeItems(), panel.Mode);
    m_binding.OnShow([mode, &panel] { mode->setEnabled(panel.ModeEnabled); });
    // activated comes from the user only, so setting a list from code never
    // runs the Source rule.
    connect(mode, &QComboBox::activated, this, [this, modeChange](int i) {
        (m_form.*modeChange)(i);
        // ShowForm runs so that the controls show the form after the mode handler has changed it.
        ShowForm();
    });
    rows->addRow(QStringLiteral("Monitor mode"), mode);

    // The validator turns typed letters to upper case before the text
    // reaches the form.
    auto* port = new QComboBox(box);
    port->setObjectName(QStringLiteral("cbx%1PortNum").arg(side));
    port->setEditable(true);
    // NoInsert and no completer keep typed text as edit text only, never added to the list.
    port->setInsertPolicy(QComboBox::NoInsert);
    port->setCompleter(nullptr);
    port->addItems(PortSuggestions());
    port->setValidator(new PortTextValidator(port));
    // Every change to the edit text goes straight to SetPortText for this panel.
    connect(port, &QComboBox::editTextChanged, this,
            [&panel](const QString& text) { TDeviceParametersForm::SetPortText(panel, text); });
    m_binding.OnShow([port, &panel] {
        // The blocker keeps setEditText from emitting editTextChanged, so showing PortNum does not
        // pass it back through SetPortText.
        const QSignalBlocker silent(port);
        port->setEditText(panel.PortNum);
    });
    rows->addRow(QStringLiteral("Port"), port);

    // The side's own controls: "cbxDTEBaudRate", "chkDCEAssertDTR", ...
    const auto list = [&](const char* control, const QStringList& items, int& index) {
        return m_binding.List(this, QStringLiteral("cbx%1%2").arg(side, QLatin1String(control)), items, index);
    };
    const auto check = [&](const char* control, const QString& label, bool& checked) {
        return m_binding.Check(this, QStringLiteral("chk%1%2").arg(side, QLatin1String(control)), label, checked);
    };
    // A rate the list does not offer is typed in; Accept checks it.
    rows->addRow(QStringLiteral("Baud rate"),
                 m_binding.EditableList(this, QStringLiteral("cbx%1BaudRate").arg(side), BaudRateItems(),
                                        panel.BaudRate));
    rows->addRow(QStringLiteral("Data bits"), list("DataBits", DataBitsItems(), panel.DataBits));
    rows->addRow(QStringLiteral("Parity"), list("Parity", ParityItems(), panel.Parity));
    rows->addRow(QStringLiteral("Stop bits"), list("StopBits", StopBitsItems(), panel.StopBits));
    rows->addRow(QStringLiteral("Flow control"), list("FlowControl", FlowControlItems(), panel.FlowControl));
    rows->addRow(check("AssertDTR", QStringLiteral("Assert DTR"), panel.AssertDTR));
    rows->addRow(check("AssertRTS", QStringLiteral("Assert RTS"), panel.AssertRTS));
    rows->addRow(check("StripNulls", QStringLiteral("Strip nulls"), panel.StripNulls));
    return box;
}

QGroupBox* TfrmDeviceParameters::createTerminatorPanel()
{
    auto* box = new QGroupBox(QStringLiteral("Data terminator"), this);
    auto* rows = new QFormLayout(box);
    rows->addRow(QStringLiteral("Terminator"),
                 m_binding.List(this, QStringLiteral("cbxTerminator"), TerminatorItems(), m_form.Terminator));
    rows->addRow(m_binding.Check(this, QStringLiteral("chkStripTerminator"), QStringLiteral("Strip terminator"),
                                 m_form.StripTerminator));

    rows->addRow(QStringLiteral("Timeout (sec)"), m_binding.Text(box, QStringLiteral("edtTimeout"), m_form.Timeout));
    rows->addRow(
        m_binding.Check(this, QStringLiteral("chkUseTimeout"), QStringLiteral("Use timeout"), m_form.UseTimeout));
    return box;
}

QGroupBox* TfrmDeviceParameters::createCapturePanel()
{
    auto* box = new QGroupBox(QStringLiteral("Data capture settings"), this);
    auto* rows = new QFormLayout(box);

    // Two radio buttons share the one bool m_form.AppendToFile.
    m_binding.Either(rows, {QStringLiteral("radAppendToFile"), QStringLiteral("Append to capture file")},
                     {QStringLiteral("radOverwriteFile"), QStringLiteral("Overwrite capture file")},
                     m_form.AppendToFile);

    rows->addRow(QStringLiteral("Format"),
                 m_binding.List(this, QStringLiteral("cbxCaptureFormat"), CaptureFormatItems(), m_form.CaptureFormat));
    rows->addRow(m_binding.Check(this, QStringLiteral("chkTimeStamp"), QStringLiteral("Relative timestamp"),
                                 m_form.TimeStamp));
    rows->addRow(m_binding.Check(this, QStringLiteral("chkCaptureLineStates"), QStringLiteral("Capture line states"),
                                 m_form.CaptureLineStates));
    return box;
}

void TfrmDeviceParameters::ShowForm()
{
    m_binding.Show();
}

void TfrmDeviceParameters::LoadControls()
{
    // The form loads its values first; ShowForm then puts them into the controls.
    m_form.LoadControls();
    ShowForm();
}

void TfrmDeviceParameters::mniSaveClick()
{
    // A message left by an earlier Accept or search is hidden before trying again.
    m_message->hide();
    try {
        // Accept throws on a bad value: conversion errors and port conflicts stay in the dialog as
        // a red message, any other error goes to the top-level handler, and only an Accept that
        // throws nothing reaches accept().
        m_form.Accept();
    } catch (const EConvertError& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return;
    } catch (const EPortConflict& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return;
    } catch (...) {
        HandleTopLevelError(std::current_exception());
        return;
    }
    accept();
}

void TfrmDeviceParameters::ShowMessage(const QString& message)
{
    m_message->setText(message);
    m_message->show();
}

void TfrmDeviceParameters::mniCancelClick()
{
    reject();
}

void TfrmDeviceParameters::btnUseDTEClick()
{
    // Normalize and Swap change only the form; ShowForm then shows the result.
    m_form.Normalize();
    ShowForm();
}

void TfrmDeviceParameters::btnSwapClick()
{
    m_form.Swap();
    ShowForm();
}

void TfrmDeviceParameters::btnFindClick()
{
    // Each entry is enabled only when the form allows a search on that side.
    m_findDTE->setEnabled(m_form.FindDTEAvailable());
    m_findDCE->setEnabled(m_form.FindDCEAvailable());
}

void TfrmDeviceParameters::btnFindDTEClick()
{
    FindLineSettings(m_dtePort, m_form.DTE);
}

void TfrmDeviceParameters::btnFindDCEClick()
{
    FindLineSettings(m_dcePort, m_form.DCE);
}

void TfrmDeviceParameters::FindLineSettings(SerialPort& side, TPortPanel& panel)
{
    // A Find chosen while a search is running is ignored.
    if (m_search.Running())
        return;
    // The panel is kept so that SearchFinished knows which side the found settings belong to.
    m_searchPanel = &panel;
    SetSearching(true);
    // If Start returns false, the dialog leaves searching mode at once.
    if (!m_search.Start(side))
        SetSearching(false);
}

// While a search runs the lists cannot change and the dialog cannot close;
// Escape stops the search.
void TfrmDeviceParameters::SetSearching(bool searching)
{
    // The message is hidden both when a search starts and when it ends.
    m_message->hide();
    for (QWidget* panel : m_panels)
        panel->setEnabled(!searching);
    m_toolBar->setEnabled(!searching);
    // The "Testing ..." title set by the Testing callback is replaced when the search ends.
    if (!searching)
        setWindowTitle(QStringLiteral("Device parameters"));
}

void TfrmDeviceParameters::SearchFinished(const std::optional<TLineCandidate>& found)
{
    SetSearching(false);
    if (!found) {
        // A port that opened for no candidate at all says why.
        const bool portFailed = m_search.OpenedCandidates() == 0 && !m_search.FirstOpenError().isEmpty();
        ShowMessage(portFailed ? QStringLiteral("No settings detected: ") + m_search.FirstOpenError()
                               : QStringLiteral("No settings detected"));
        return;
    }
    // The found settings go into the panel chosen in FindLineSettings.
    m_form.UseDetectedSettings(*m_searchPanel, *found);
    ShowForm();
}

// The filter is installed on the whole application, so it sees every key press; only those aimed
// at this dialog or its children stop the search.
bool TfrmDeviceParameters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            m_search.Stop();
    }
    // The event is passed on, so the key still reaches the widget it was meant for.
    return QDialog::eventFilter(watched, event);
}

void TfrmDeviceParameters::keyPressEvent(QKeyEvent* event)
{
    // Escape asks a search to stop; it does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        // Accepting Escape here keeps QDialog from handling it, since QDialog would reject and
        // close the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDeviceParameters::done(int result)
{
    // done is ignored while a search runs, so neither Accept nor Cancel nor closing the window can
    // end the dialog then.
    if (m_search.Running())
        return;
    // The position is saved on every close, whether by accept or reject.
    SavePlacement(*this, Placement());
    QDialog::done(result);
}

void ShowDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort, TCaptureSettings& settings)
{
    TfrmDeviceParameters dialog(owner, dtePort, dcePort, settings);
    // The controls are loaded before exec, so the dialog opens with the current values.
    dialog.LoadControls();
    dialog.exec();
}

} // namespace qv
