#include "ui/DeviceParametersDialog.h"

#include "engine/TopLevelError.h"
#include "portconfig/NumberText.h"
#include "ui/DialogPlacement.h"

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
#include <QRadioButton>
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
    State validate(QString& input, int&) const override
    {
        input = PortTextAsTyped(input);
        return Acceptable;
    }
};

TDialogPlacement Placement()
{
    return DialogPlacement(QStringLiteral("DeviceParams"));
}

} // namespace

TfrmDeviceParameters::TfrmDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort,
                                           TCaptureSettings& settings)
    : QDialog(owner), m_form(dtePort, dcePort, settings)
{
    setObjectName(QStringLiteral("frmDeviceParameters"));
    setWindowTitle(QStringLiteral("Device parameters"));

    // One grid, so the lower panels line up with the port panels above them.
    auto* panels = new QGridLayout;
    panels->addWidget(createPortPanel(QStringLiteral("DTE Parameters"), QStringLiteral("DTE"), m_form.DTE,
                                      &TDeviceParametersForm::DTEModeChange),
                      0, 0);
    panels->addWidget(createPortPanel(QStringLiteral("DCE Parameters"), QStringLiteral("DCE"), m_form.DCE,
                                      &TDeviceParametersForm::DCEModeChange),
                      0, 1);
    panels->addWidget(createTerminatorPanel(), 1, 0);
    panels->addWidget(createCapturePanel(), 1, 1);
    panels->setColumnStretch(0, 1);
    panels->setColumnStretch(1, 1);

    // The reason an Accept did not close the dialog.
    m_acceptError = new QLabel(this);
    m_acceptError->setObjectName(QStringLiteral("lblAcceptError"));
    m_acceptError->setStyleSheet(QStringLiteral("color: red;"));
    m_acceptError->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(createToolBar());
    layout->addLayout(panels);
    layout->addWidget(m_acceptError);

    // The dialog sees every key before its controls do (Escape stops a search).
    qApp->installEventFilter(this);
    RestorePlacement(*this, Placement());
    ShowForm();
}

QToolBar* TfrmDeviceParameters::createToolBar()
{
    auto* bar = new QToolBar(QStringLiteral("Device Parameters tool bar"), this);
    bar->setObjectName(QStringLiteral("tbDeviceParameters"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto icon = [this](const char* themeName, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(themeName), style()->standardIcon(fallback));
    };
    const auto command = [&](const char* name, const QString& text, const QIcon& image,
                             const QString& hint, void (TfrmDeviceParameters::*handler)()) {
        QAction* action = bar->addAction(image, text, this, handler);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };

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
    connect(findMenu, &QMenu::aboutToShow, this, &TfrmDeviceParameters::btnFindClick);
    auto* find = new QToolButton(bar);
    find->setObjectName(QStringLiteral("btnFind"));
    find->setText(QStringLiteral("Find"));
    find->setToolTip(QStringLiteral("Find"));
    find->setIcon(icon("edit-find", QStyle::SP_FileDialogContentsView));
    find->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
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

QComboBox* TfrmDeviceParameters::bindList(const QString& name, const QStringList& items, int& index)
{
    auto* list = new QComboBox(this);
    list->setObjectName(name);
    list->addItems(items);
    connect(list, &QComboBox::currentIndexChanged, this, [&index](int i) { index = i; });
    m_showers.push_back([list, &index] {
        const QSignalBlocker silent(list);
        list->setCurrentIndex(index);
    });
    return list;
}

QCheckBox* TfrmDeviceParameters::bindCheck(const QString& name, const QString& label, bool& checked)
{
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    connect(box, &QCheckBox::toggled, this, [&checked](bool on) { checked = on; });
    m_showers.push_back([box, &checked] {
        const QSignalBlocker silent(box);
        box->setChecked(checked);
    });
    return box;
}

QGroupBox* TfrmDeviceParameters::createPortPanel(const QString& title, const QString& side, TPortPanel& panel,
                                                 void (TDeviceParametersForm::*modeChange)(int))
{
    auto* box = new QGroupBox(title, this);
    auto* rows = new QFormLayout(box);

    QComboBox* mode = bindList(QStringLiteral("cbx%1Mode").arg(side), ModeItems(), panel.Mode);
    m_showers.push_back([mode, &panel] { mode->setEnabled(panel.ModeEnabled); });
    // activated comes from the user only, so setting a list from code never
    // runs the Source rule.
    connect(mode, &QComboBox::activated, this, [this, modeChange](int i) {
        (m_form.*modeChange)(i);
        ShowForm();
    });
    rows->addRow(QStringLiteral("Monitor mode"), mode);

    auto* port = new QComboBox(box);
    port->setObjectName(QStringLiteral("cbx%1PortNum").arg(side));
    port->setEditable(true);
    port->setInsertPolicy(QComboBox::NoInsert);
    port->setCompleter(nullptr);
    port->addItems(PortSuggestions());
    port->setValidator(new PortTextValidator(port));
    connect(port, &QComboBox::editTextChanged, this,
            [&panel](const QString& text) { TDeviceParametersForm::SetPortText(panel, text); });
    m_showers.push_back([port, &panel] {
        const QSignalBlocker silent(port);
        port->setEditText(panel.PortNum);
    });
    rows->addRow(QStringLiteral("Port"), port);

    rows->addRow(QStringLiteral("Baud rate"),
                 bindList(QStringLiteral("cbx%1BaudRate").arg(side), BaudRateItems(), panel.BaudRate));
    rows->addRow(QStringLiteral("Data bits"),
                 bindList(QStringLiteral("cbx%1DataBits").arg(side), DataBitsItems(), panel.DataBits));
    rows->addRow(QStringLiteral("Parity"),
                 bindList(QStringLiteral("cbx%1Parity").arg(side), ParityItems(), panel.Parity));
    rows->addRow(QStringLiteral("Stop bits"),
                 bindList(QStringLiteral("cbx%1StopBits").arg(side), StopBitsItems(), panel.StopBits));
    rows->addRow(QStringLiteral("Flow control"),
                 bindList(QStringLiteral("cbx%1FlowControl").arg(side), FlowControlItems(), panel.FlowControl));
    rows->addRow(bindCheck(QStringLiteral("chk%1AssertDTR").arg(side), QStringLiteral("Assert DTR"), panel.AssertDTR));
    rows->addRow(bindCheck(QStringLiteral("chk%1AssertRTS").arg(side), QStringLiteral("Assert RTS"), panel.AssertRTS));
    rows->addRow(
        bindCheck(QStringLiteral("chk%1StripNulls").arg(side), QStringLiteral("Strip nulls"), panel.StripNulls));
    return box;
}

QGroupBox* TfrmDeviceParameters::createTerminatorPanel()
{
    auto* box = new QGroupBox(QStringLiteral("Data terminator"), this);
    auto* rows = new QFormLayout(box);
    rows->addRow(QStringLiteral("Terminator"),
                 bindList(QStringLiteral("cbxTerminator"), TerminatorItems(), m_form.Terminator));
    rows->addRow(bindCheck(QStringLiteral("chkStripTerminator"), QStringLiteral("Strip terminator"),
                           m_form.StripTerminator));

    auto* timeout = new QLineEdit(box);
    timeout->setObjectName(QStringLiteral("edtTimeout"));
    connect(timeout, &QLineEdit::textChanged, this, [this](const QString& text) { m_form.Timeout = text; });
    m_showers.push_back([this, timeout] {
        const QSignalBlocker silent(timeout);
        timeout->setText(m_form.Timeout);
    });
    rows->addRow(QStringLiteral("Timeout (sec)"), timeout);
    rows->addRow(bindCheck(QStringLiteral("chkUseTimeout"), QStringLiteral("Use timeout"), m_form.UseTimeout));
    return box;
}

QGroupBox* TfrmDeviceParameters::createCapturePanel()
{
    auto* box = new QGroupBox(QStringLiteral("Data capture settings"), this);
    auto* rows = new QFormLayout(box);

    auto* append = new QRadioButton(QStringLiteral("Append to capture file"), box);
    append->setObjectName(QStringLiteral("radAppendToFile"));
    auto* overwrite = new QRadioButton(QStringLiteral("Overwrite capture file"), box);
    overwrite->setObjectName(QStringLiteral("radOverwriteFile"));
    connect(append, &QRadioButton::toggled, this, [this](bool on) { m_form.AppendToFile = on; });
    m_showers.push_back([this, append, overwrite] {
        const QSignalBlocker silentAppend(append);
        const QSignalBlocker silentOverwrite(overwrite);
        append->setChecked(m_form.AppendToFile);
        overwrite->setChecked(!m_form.AppendToFile);
    });
    rows->addRow(append);
    rows->addRow(overwrite);

    rows->addRow(QStringLiteral("Format"),
                 bindList(QStringLiteral("cbxCaptureFormat"), CaptureFormatItems(), m_form.CaptureFormat));
    rows->addRow(bindCheck(QStringLiteral("chkTimeStamp"), QStringLiteral("Relative timestamp"), m_form.TimeStamp));
    rows->addRow(bindCheck(QStringLiteral("chkCaptureLineStates"), QStringLiteral("Capture line states"),
                           m_form.CaptureLineStates));
    return box;
}

void TfrmDeviceParameters::ShowForm()
{
    // Each shower silences its widget, so showing never feeds back into the
    // form.
    for (const auto& show : m_showers)
        show();
}

void TfrmDeviceParameters::LoadControls()
{
    m_form.LoadControls();
    ShowForm();
}

void TfrmDeviceParameters::mniSaveClick()
{
    m_acceptError->hide();
    try {
        m_form.Accept();
    } catch (const EConvertError& error) {
        ShowAcceptError(QString::fromStdString(error.what()));
        return;
    } catch (const EPortConflict& error) {
        ShowAcceptError(QString::fromStdString(error.what()));
        return;
    } catch (...) {
        HandleTopLevelError(std::current_exception());
        return;
    }
    accept();
}

void TfrmDeviceParameters::ShowAcceptError(const QString& message)
{
    m_acceptError->setText(message);
    m_acceptError->show();
}

void TfrmDeviceParameters::mniCancelClick()
{
    reject();
}

void TfrmDeviceParameters::btnUseDTEClick()
{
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
    m_findDTE->setEnabled(m_form.FindDTEAvailable());
    m_findDCE->setEnabled(m_form.FindDCEAvailable());
}

bool TfrmDeviceParameters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            m_form.Escape();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDeviceParameters::keyPressEvent(QKeyEvent* event)
{
    // Escape asks a search to stop; it does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDeviceParameters::done(int result)
{
    SavePlacement(*this, Placement());
    QDialog::done(result);
}

void ShowDeviceParameters(QWidget* owner, SerialPort& dtePort, SerialPort& dcePort, TCaptureSettings& settings)
{
    TfrmDeviceParameters dialog(owner, dtePort, dcePort, settings);
    dialog.LoadControls();
    dialog.exec();
}

} // namespace qv
