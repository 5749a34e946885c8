/*
 * Builds the quick-start wizard on a TQuickStartForm model and applies its result to the main
 * window. m_binding ties each page's widgets to fields of the model, and ShowForm pushes the model
 * back into them. The constructor creates every page by id and adds a side list of page titles;
 * LoadControls must run before exec so the type grid and port lists have content. Which page comes
 * next, and whether Next and Back are offered on the comms page, are the model's decisions, so
 * UpdateNavigation runs again after every type or port change. validateCurrentPage checks the baud
 * rate and timeout, and on the last page runs the model's Finish. mniQuickStartClick then copies
 * the accepted result into both serial ports, the capture settings, the project file and the
 * monitoring state.
 */
#include "ui/QuickStartDialog.h"

#include "engine/MonitorEngine.h"
#include "files/CaptureController.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectSession.h"
#include "portconfig/DeviceParameters.h"
#include "portconfig/NumberText.h"
#include "ui/DialogPlacement.h"
#include "ui/FormBinding.h"
#include "ui/MainWindow.h"
#include "ui/MessagePresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {
namespace {

using F = TQuickStartForm;

// The key under which the constructor restores the wizard's size and position, and under which
// done saves them.
TDialogPlacement Placement()
{
    return DialogPlacement(QStringLiteral("QuickStart"));
}

// A page whose Next is offered while complete() holds.
class TQuickStartPage : public QWizardPage {
public:
    explicit TQuickStartPage(std::function<bool()> complete = {}) : m_complete(std::move(complete)) {}
    // An empty predicate counts as complete, so pages built without one never hold back Next.
    // QWizard asks again only after completeChanged, which UpdateNavigation emits for the comms
    // page.
    bool isComplete() const override { return !m_complete || m_complete(); }

private:
    std::function<bool()> m_complete;
};

// The label starts hidden. Its callers set the text and the visibility together, so an empty error
// leaves no red row.
QLabel* errorLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: red;"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// "test.txt" -> "<program folder>/test.ccf"; "modem" -> ".../modem.ccf".
QString ProjectFileOf(const QString& configurationName)
{
    QString name = configurationName.trimmed();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a dot after the last slash is cut. For "a.b/modem" the dot is at 1 and the slash at 3,
    // so nothing is cut. With no dot and no slash both indices are -1 and the name stays whole.
    if (dot > name.lastIndexOf(u'/'))
        name.truncate(dot);
    return ProgramFolder::WritableFolder() + name + QStringLiteral(".ccf");
}

} // namespace

TfrmQuickStart::TfrmQuickStart(QWidget* owner, TCaptureSettings& settings)
    : QWizard(owner), m_form(settings), m_binding(this)
{
    setObjectName(QStringLiteral("frmQuickStart"));
    setWindowTitle(QStringLiteral("Quick start"));
    setWizardStyle(QWizard::ModernStyle);
    setOptions(QWizard::HaveNextButtonOnLastPage | QWizard::NoDefaultButton);
    setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));

    // Page ids are the form's page indices 0..PageCount-1. nextId, the route-map rows and JumpTo's
    // comparisons all rely on that equality.
    for (int page = 0; page < F::PageCount; ++page)
        setPage(page, createPage(page));

    // The page list beside the pages; a click goes there through Next or Back.
    m_routeMap = new QListWidget(this);
    m_routeMap->setObjectName(QStringLiteral("RouteMap"));
    for (int page = 0; page < F::PageCount; ++page)
        m_routeMap->addItem(F::PageTitle(page));
    // The list is as wide as its widest title plus 24 pixels, so no title is cut off.
    m_routeMap->setFixedWidth(m_routeMap->sizeHintForColumn(0) + 24);
    m_routeMap->setFrameShape(QFrame::NoFrame);
    // Rows were added in page order, so a row number is a page id.
    connect(m_routeMap, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { JumpTo(m_routeMap->row(item)); });
    setSideWidget(m_routeMap);
    // Each change of page refreshes Back, the route map's enabled rows and its selected row.
    connect(this, &QWizard::currentIdChanged, this, [this] { UpdateNavigation(); });

    resize(760, 520);
    // Restoring after the resize lets a saved placement override the 760×520 default.
    RestorePlacement(*this, Placement());
    ShowForm();
}

QWizardPage* TfrmQuickStart::createPage(int page)
{
    QWizardPage* made = nullptr;
    // Any id past the first four, pgFinish included, gets the finish page.
    switch (page) {
    case F::pgWelcome: made = createWelcomePage(); break;
    case F::pgCommsSettings: made = createCommsPage(); break;
    case F::pgCaptureSettings: made = createCapturePage(); break;
    case F::pgInteraction: made = createInteractionPage(); break;
    default: made = createFinishPage(); break;
    }
    made->setTitle(F::PageTitle(page));
    made->setSubTitle(F::PageSubtitle(page));
    return made;
}

QWizardPage* TfrmQuickStart::createWelcomePage()
{
    auto* page = new TQuickStartPage;
    auto* group = new QGroupBox(QStringLiteral(" Select connection type "), page);
    m_grid = new QTableWidget(0, 2, group);
    m_grid->setObjectName(QStringLiteral("grdAchievements"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Mode"), QStringLiteral("Description")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Ignoring the row that is already chosen stops ShowForm from refilling the grid for a
        // selection that changed nothing.
        if (row == m_form.Connection)
            return;
        // A new type can change the ports, the DCE panel and navigation, so the whole form is
        // shown again, not just this page.
        m_form.ConnectionChange(row);
        ShowForm();
    });
    m_binding.OnShow([this] {
        // Blocking signals keeps setRowCount, setItem and selectRow from running the
        // currentCellChanged handler above while the grid is refilled.
        const QSignalBlocker silent(m_grid);
        m_grid->setRowCount(int(m_form.Connections.size()));
        for (int row = 0; row < m_form.Connections.size(); ++row) {
            m_grid->setItem(row, 0, new QTableWidgetItem(m_form.Connections[row].ItemDesc));
            m_grid->setItem(row, 1, new QTableWidgetItem(m_form.Connections[row].ItemLongDesc));
        }
        // A negative Connection means no type is chosen yet, so no row is selected.
        if (m_form.Connection >= 0)
            m_grid->selectRow(m_form.Connection);
    });
    (new QVBoxLayout(group))->addWidget(m_grid);
    (new QVBoxLayout(page))->addWidget(group);
    return page;
}

QWizardPage* TfrmQuickStart::createCommsPage()
{
    // Next is offered on this page only while the model's CommsNavigationEnabled holds.
    auto* page = new TQuickStartPage([this] { return m_form.CommsNavigationEnabled; });
    auto* settings = new QGroupBox(QStringLiteral("Port settings "), page);
    auto* rows = new QFormLayout(settings);
    const auto list = [&](const char* name, const QStringList& items, int& index) {
        return m_binding.List(settings, QLatin1String(name), items, index);
    };
    // The list is editable so the user can type a rate that is not in it. Each edit rechecks the
    // text, and validateCurrentPage checks it again on Next.
    QComboBox* baudRate = m_binding.EditableList(settings, QStringLiteral("cbxBaudRate"), BaudRateItems(), m_form.BaudRate);
    connect(baudRate, &QComboBox::editTextChanged, this, [this] { UpdateBaudRateError(); });
    rows->addRow(QStringLiteral("Baud rate"), baudRate);
    m_baudRateError = errorLabel(QStringLiteral("lblBaudRateError"), settings);
    rows->addRow(QString(), m_baudRateError);
    rows->addRow(QStringLiteral("Data bits"), list("cbxDataBits", DataBitsItems(), m_form.DataBits));
    rows->addRow(QStringLiteral("Parity"), list("cbxParity", ParityItems(), m_form.Parity));
    rows->addRow(QStringLiteral("Stop bits"), list("cbxStopBits", StopBitsItems(), m_form.StopBits));
    rows->addRow(QStringLiteral("Flow control"), list("cbxFlowControl", FlowControlItems(), m_form.FlowControl));
    rows->addRow(m_binding.Check(settings, "chkStripNulls", QStringLiteral("Strip nulls"), m_form.StripNulls));

    QComboBox* dtePort = nullptr;
    QComboBox* dcePort = nullptr;
    QGroupBox* dte = createSidePanel(QStringLiteral(" DTE parameters "), QStringLiteral("DTE"), m_form.DTEAssertDTR,
                                     m_form.DTEAssertRTS, m_form.DTEPort, dtePort);
    m_dceGroup = createSidePanel(QStringLiteral(" DCE parameters "), QStringLiteral("DCE"), m_form.DCEAssertDTR,
                                 m_form.DCEAssertRTS, m_form.DCEPort, dcePort);
    // Re-evaluated on every Show, so a change of connection type can hide or reveal the DCE side.
    m_binding.OnShow([this] { m_dceGroup->setVisible(m_form.DCEGroupVisible()); });

    auto* layout = new QGridLayout(page);
    // Port settings span rows 0 and 1 of column 0, while DTE and DCE stack in column 1. Stretching
    // the empty row 2 keeps both groups at the top.
    layout->addWidget(settings, 0, 0, 2, 1);
    layout->addWidget(dte, 0, 1);
    layout->addWidget(m_dceGroup, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    return page;
}

// port is captured by reference in two handlers, so it must be a field of m_form, which lives as
// long as this wizard. The combo box is handed back through portList.
QGroupBox* TfrmQuickStart::createSidePanel(const QString& title, const QString& side, bool& assertDTR,
                                           bool& assertRTS, int& port, QComboBox*& portList)
{
    auto* group = new QGroupBox(title, this);
    auto* rows = new QFormLayout(group);
    portList = new QComboBox(group);
    portList->setObjectName(QStringLiteral("cbx%1Port").arg(side));
    portList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the user only.
    connect(portList, &QComboBox::activated, this, [this, &port](int index) {
        // The chosen index is written into the model before PortChange runs. UpdateNavigation then
        // brings Next, Back and the route map up to date with the model.
        port = index;
        m_form.PortChange();
        UpdateNavigation();
    });
    m_binding.OnShow([this, portList, &port] {
        // The list is rebuilt from m_form.Ports on every Show, with signals blocked so clear and
        // setCurrentIndex do not count as user choices. A port of -1 leaves no entry selected.
        const QSignalBlocker silent(portList);
        portList->clear();
        for (const TListedPort& listed : m_form.Ports)
            portList->addItem(listed.Text());
        portList->setCurrentIndex(port);
    });
    rows->addRow(QStringLiteral("Port"), portList);
    rows->addRow(m_binding.Check(group, "chk" + side + "AssertDTR", QStringLiteral("Assert DTR"), assertDTR));
    rows->addRow(m_binding.Check(group, "chk" + side + "AssertRTS", QStringLiteral("Assert RTS"), assertRTS));
    return group;
}

QWizardPage* TfrmQuickStart::createCapturePage()
{
    auto* page = new TQuickStartPage;
    auto* terminator = new QGroupBox(QStringLiteral(" Data terminator "), page);
    auto* rows = new QFormLayout(terminator);
    rows->addRow(QStringLiteral("Terminator"),
                 m_binding.List(terminator, "cbxTerminator", TerminatorItems(), m_form.Terminator));
    rows->addRow(m_binding.Check(terminator, "chkStripTerminator", QStringLiteral("Strip terminator"),
                           m_form.StripTerminator));
    // The timeout is held as text in the model. It is checked on each edit here and again when
    // leaving the page.
    QLineEdit* timeout = m_binding.Text(terminator, "edtTimeout", m_form.Timeout);
    connect(timeout, &QLineEdit::textChanged, this, [this] { UpdateTimeoutError(); });
    rows->addRow(QStringLiteral("Timeout (sec)"), timeout);
    m_timeoutError = errorLabel(QStringLiteral("lblTimeoutError"), terminator);
    rows->addRow(QString(), m_timeoutError);
    rows->addRow(m_binding.Check(terminator, "chkUseTimeout", QStringLiteral("Use timeout"), m_form.UseTimeout));

    auto* capture = new QGroupBox(QStringLiteral(" Data capture settings "), page);
    auto* captureRows = new QFormLayout(capture);
    // The one bool AppendToFile decides which of the two radio buttons is checked.
    m_binding.Either(captureRows, {QStringLiteral("radAppendToFile"), QStringLiteral("Append to capture file")},
                     {QStringLiteral("radOverwriteFile"), QStringLiteral("Overwrite capture file")},
                     m_form.AppendToFile);
    captureRows->addRow(QStringLiteral("Format"),
                        m_binding.List(capture, "cbxFormat", CaptureFormatItems(), m_form.Format));
    captureRows->addRow(m_binding.Check(capture, "chkRelativeTimestamp", QStringLiteral("Relative timestamp"),
                                  m_form.RelativeTimestamp));
    captureRows->addRow(m_binding.Check(capture, "chkCaptureLineStates", QStringLiteral("Capture line states"),
                                  m_form.CaptureLineStates));

    QLineEdit* fileName = m_binding.Text(capture, "edtFileName", m_form.FileName);
    auto* browse = new QToolButton(capture);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this, fileName] {
        QFileDialog dialog(this, QStringLiteral("Capture file"), ProgramFolder::WritableFolder());
        dialog.setNameFilters({QStringLiteral("Capture file (*.cap)")});
        dialog.setDefaultSuffix(QStringLiteral("cap"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // There is no overwrite prompt, because the radio buttons above already decide whether an
        // existing file is appended to or overwritten.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Cancelling the dialog, or accepting it with no selection, leaves the field as it was.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName->setText(dialog.selectedFiles().first());
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileName);
    fileRow->addWidget(browse);
    captureRows->addRow(QStringLiteral("File name"), fileRow);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(terminator, 0, Qt::AlignTop);
    layout->addWidget(capture, 1, Qt::AlignTop);
    return page;
}

QWizardPage* TfrmQuickStart::createInteractionPage()
{
    auto* page = new TQuickStartPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_binding.Check(page, "chkInteract", QStringLiteral("I want to interact with the device"),
                                m_form.Interact));
    layout->addStretch();
    return page;
}

QWizardPage* TfrmQuickStart::createFinishPage()
{
    auto* page = new TQuickStartPage;
    auto* rows = new QFormLayout(page);
    // mniQuickStartClick saves the project only when this name is not blank, as "<name>.ccf" in
    // the program's writable folder.
    rows->addRow(QStringLiteral("Configuration name"),
                 m_binding.Text(page, "edtConfigurationName", m_form.ConfigurationName));
    QCheckBox* start = m_binding.Check(page, "chkStartImmediately", QStringLiteral("I want to start immediately"),
                                 m_form.StartImmediately);
    rows->addRow(start);
    // Shown when the model's Finish throws EConvertError; the message is the exception's text.
    m_finishError = errorLabel(QStringLiteral("lblFinishError"), page);
    rows->addRow(m_finishError);
    return page;
}

void TfrmQuickStart::ShowForm()
{
    // Both the first fill and every later refresh go through here, so widgets and navigation never
    // show different states of the model.
    m_binding.Show();
    UpdateNavigation();
}

void TfrmQuickStart::LoadControls(const QString& connectionsFile, const PortDiscovery& discovery)
{
    // A list that cannot be read leaves the wizard without types; the
    // reason is not shown.
    m_form.FormShow(connectionsFile, discovery);
    ShowForm();
}

void TfrmQuickStart::UpdateNavigation()
{
    // completeChanged makes QWizard call isComplete again, enabling or disabling Next for the
    // comms page.
    if (QWizardPage* comms = page(F::pgCommsSettings))
        emit comms->completeChanged();
    // Back is overridden only on the comms page. Elsewhere QWizard manages it itself.
    if (currentId() == F::pgCommsSettings)
        button(QWizard::BackButton)->setEnabled(m_form.CommsNavigationEnabled);
    for (int row = 0; row < m_routeMap->count(); ++row) {
        QListWidgetItem* item = m_routeMap->item(row);
        // The whole list hides when the model disallows the route map. Rows for pages the model
        // does not allow are greyed and cannot be clicked.
        item->setHidden(!m_form.RouteMapAllowed);
        item->setFlags(m_form.PageEnabled(row) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    }
    // Selecting the current page's row is display only, so its signals are blocked.
    const QSignalBlocker silent(m_routeMap);
    m_routeMap->setCurrentRow(currentId());
}

void TfrmQuickStart::UpdateBaudRateError()
{
    const QString error = m_form.BaudRateError();
    m_baudRateError->setText(error);
    m_baudRateError->setVisible(!error.isEmpty());
}

void TfrmQuickStart::UpdateTimeoutError()
{
    const bool valid = IsDecimalText(m_form.Timeout);
    // Invalid text is quoted in the message, so for a Timeout of "abc" the label reads "'abc' is
    // not a valid floating point value".
    m_timeoutError->setText(valid ? QString()
                                  : QStringLiteral("'%1' is not a valid floating point value").arg(m_form.Timeout));
    m_timeoutError->setVisible(!valid);
}

void TfrmQuickStart::JumpTo(int target)
{
    // Moves one page at a time through next() and back(), so each page's validation and nextId
    // still apply. A step that does not move, because validation failed or the page is incomplete,
    // ends the loop instead of spinning.
    while (currentId() < target && m_form.RouteMapAllowed) {
        const int before = currentId();
        next();
        if (currentId() == before)
            break;
    }
    while (currentId() > target && m_form.RouteMapAllowed) {
        const int before = currentId();
        back();
        if (currentId() == before)
            break;
    }
    UpdateNavigation();
}

int TfrmQuickStart::nextId() const
{
    // The model decides the order and may skip pages. As with any QWizard, a -1 from it makes the
    // current page the last one.
    return m_form.NextPage(currentId());
}

bool TfrmQuickStart::validateCurrentPage()
{
    // The check runs again here, so a baud rate that was never edited is still checked before
    // leaving the page.
    if (currentId() == F::pgCommsSettings) {
        UpdateBaudRateError();
        return !m_baudRateError->isVisible();
    }
    if (currentId() == F::pgCaptureSettings) {
        UpdateTimeoutError();
        return !m_timeoutError->isVisible();
    }
    if (currentId() != F::pgFinish)
        return true;
    try {
        // Finish may throw EConvertError. The wizard then stays open on this page with the message
        // shown, and any other exception passes on.
        m_form.Finish();
    } catch (const EConvertError& error) {
        m_finishError->setText(QString::fromStdString(error.what()));
        m_finishError->show();
        return false;
    }
    return true;
}

void TfrmQuickStart::done(int result)
{
    // done handles both accept and cancel, so the placement is saved either way.
    SavePlacement(*this, Placement());
    QWizard::done(result);
}

bool RunQuickStart(QWidget* owner, TCaptureSettings& settings, TQuickStartResult& result)
{
    TfrmQuickStart wizard(owner, settings);
    // The connection types and ports must be loaded before exec, or the grid and port lists are
    // empty.
    wizard.LoadControls(ConnectionsFileName(), SystemPortDiscovery());
    if (wizard.exec() != QDialog::Accepted)
        return false;
    // Result is read only after acceptance; on cancel result is left untouched.
    result = wizard.Form().Result();
    return true;
}

void mniQuickStartClick(TfrmMain& window, ProjectSession& session)
{
    TCaptureSettings settings;
    TQuickStartResult result;
    if (!RunQuickStart(&window, settings, result))
        return;

    MonitorEngine& engine = window.Engine();
    // Monitoring stops before the ports are reconfigured.
    engine.StopMonitoring();
    // Both ports get the same line settings. Only the port number differs, chosen by comparing
    // addresses with the DTE port.
    for (SerialPort* port : {&engine.DTEComms(), &engine.DCEComms()}) {
        port->SetPortNum(port == &engine.DTEComms() ? result.DTEPort : result.DCEPort);
        SetBaudRate(*port, result.BaudRate);
        port->SetDatabits(TVaDatabits(result.DataBits));
        port->SetStopbits(TVaStopbits(result.StopBits));
        port->SetParity(TVaParity(result.Parity));
        SetFlowControlKind(*port, result.FlowControl);
    }
    // The wizard filled settings in place on Finish, and Assign copies it into the engine.
    engine.CaptureSettings().Assign(settings);

    // A name of blanks is no name.
    if (!result.ConfigurationName.trimmed().isEmpty()) {
        // For example, "modem.txt" becomes "<writable folder>modem.ccf".
        const QString fileName = ProjectFileOf(result.ConfigurationName);
        try {
            session.SaveSettings(fileName, ConfigurationFile::Project);
        } catch (const EIniFileError& error) {
            ShowMessage(&window, QString::fromLocal8Bit(error.what()));
            return;
        }
        // The project takes the new name only once the save has succeeded.
        session.SetProjectName(fileName);
    }
    if (!result.CaptureFileName.trimmed().isEmpty())
        window.Capture().OpenCaptureFile(result.CaptureFileName);
    if (result.StartMonitoring)
        engine.StartMonitoring();
    window.ShowSendPanel(result.Interactive);
}

} // namespace qv
