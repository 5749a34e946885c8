/*
 * Holds the dialog's controls as two port panels plus capture options, apart from any widget, and
 * converts between them and two SerialPort objects and a TCaptureSettings. LoadControls fills the
 * panels and applies the Source rule; the mode-change, Normalize, Swap and detected-settings
 * commands change only the panels. Accept parses both baud rates first, then resolves the port
 * numbers through the shared PortMap, and only then writes line settings, modes, flow control and
 * capture options. List indices equal ordinals, so converting either way is only a range check.
 */
#include "portconfig/DeviceParameters.h"

#include "engine/DeviceAddress.h"
#include "engine/PortMap.h"
#include "engine/SerialPort.h"
#include "portconfig/NumberText.h"

#include <QMap>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>
#include <optional>

namespace qv {

QStringList ModeItems() { return {"Disabled", "Active", "Passive", "Source"}; }
QStringList DataBitsItems() { return {"4", "5", "6", "7", "8"}; }
QStringList ParityItems() { return {"None", "Odd", "Even", "Mark", "Space"}; }
QStringList StopBitsItems() { return {"1", "1.5", "2"}; }
QStringList FlowControlItems() { return {"None", "XOn/XOff", "RTS/CTS", "DTR/DSR", "User defined"}; }
QStringList TerminatorItems() { return {"None", "CR", "CR+LF", "LF", "ETX"}; }
QStringList CaptureFormatItems() { return {"ASCII", "Hex", "Decimal"}; }

namespace {

bool isDevicePath(const QString& text)
{
    return IsDeviceName(text);
}

// "COM1 (/dev/ttyS0)" -> "COM1 ": the device shown after a suggestion (its
// description may hold brackets of its own).
QString withoutShownDevice(const QString& text)
{
    // Cut at the first bracket, so brackets inside a description do not matter; with no bracket
    // indexOf gives -1 and left(-1) returns the whole text.
    return text.left(text.indexOf(u'('));
}

// The list index showing an ordinal, or -1 when the list has no such item.
int indexOf(int ordinal, const QStringList& items)
{
    // A stop-bits ordinal of 3 against the three items gives -1: no selection, and Accept then
    // leaves the port's value alone.
    return ordinal >= 0 && ordinal < items.size() ? ordinal : -1;
}

std::optional<int> selected(int index, const QStringList& items)
{
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return index;
}

// Two device names of one device: equal, or leading to the same file.
bool SameDevice(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // A path that does not exist has an empty canonical path, so two different names of missing
    // files never count as one device.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Throws EConvertError, naming the side, for a text that is no rate.
TBaudRateChoice baudRateOf(const TPortPanel& panel, const char* side)
{
    if (const auto choice = BaudRateFromText(panel.BaudRate))
        return *choice;
    throw EConvertError(QLatin1String(side) + QStringLiteral(" baud rate: ") + BaudRateTextError(panel.BaudRate));
}

void acceptLineSettings(const TPortPanel& panel, const TBaudRateChoice& baudRate, SerialPort& port)
{
    // The rate comes already parsed, so a bad rate text is reported before any port is changed.
    SetBaudRate(port, baudRate);
    if (auto i = selected(panel.DataBits, DataBitsItems()))
        port.SetDatabits(TVaDatabits(*i));
    if (auto i = selected(panel.StopBits, StopBitsItems()))
        port.SetStopbits(TVaStopbits(*i));
    if (auto i = selected(panel.Parity, ParityItems()))
        port.SetParity(TVaParity(*i));
}

void acceptMode(int index, TPortMode& mode)
{
    if (auto i = selected(index, ModeItems()))
        mode = TPortMode(*i);
}

void acceptFlowControl(const TPortPanel& panel, SerialPort& port)
{
    if (auto i = selected(panel.FlowControl, FlowControlItems()))
        SetFlowControlKind(port, TFlowControlKind(*i));
}

// A side picked in its list decides whether the other side's list is locked.
void applyModeChoice(const TPortPanel& picked, TPortPanel& other)
{
    // Any mode but Source only unlocks the other side's list; its mode stays what Source set.
    if (picked.Mode == pmSource) {
        other.Mode = pmDisabled;
        other.ModeEnabled = false;
    } else {
        other.ModeEnabled = true;
    }
}

} // namespace

QStringList PortSuggestions(const PortDiscovery& discovery)
{
    QMap<int, QString> items;
    // Keyed by port number: a discovered port numbered like a built-in one replaces its text,
    // being inserted later, and values() comes out in number order.
    for (const QList<TListedPort>& ports : {BuiltInPorts(), DiscoverSerialPorts(discovery)})
        for (const TListedPort& port : ports)
            items.insert(PortNumberFromName(port.Name), port.Text());
    return items.values();
}

QString PortTextAsTyped(const QString& text)
{
    if (isDevicePath(text))
        return text;
    const qsizetype shown = text.indexOf(u'(');
    if (shown < 0)
        return text.toUpper();
    // "com3 (/dev/ttyUSB0)" becomes "COM3 (/dev/ttyUSB0)": only the text before the bracket is
    // upper-cased.
    return text.left(shown).toUpper() + text.mid(shown);
}

QString TPortChoice::DevicePath() const
{
    // Before the choice is applied, a new path is not in the map yet, so it is returned itself.
    return NewPath.isEmpty() ? PortMap::instance().devicePath(PortNum) : NewPath;
}

void TPortChoice::ApplyTo(SerialPort& port) const
{
    // The path is recorded before the port takes its number, so the number already leads to the
    // new device.
    if (!NewPath.isEmpty())
        PortMap::instance().setConfigured(PortNum, NewPath);
    port.SetPortNum(PortNum);
}

TPortChoice PortChoiceFromText(const QString& text, int current, const QSet<int>& taken)
{
    if (isDevicePath(text)) {
        const PortMap& map = PortMap::instance();
        const QString path = text.trimmed();
        // The test is on the number itself, so 0 counts as unknown and the path gets a free
        // number.
        if (const int known = map.knownNumber(path))
            return {known, QString()};
        return {map.freeNumber(taken), path};
    }
    const QString portText = withoutShownDevice(text);
    if (portText.startsWith(QLatin1String("COM")))
        return {StrToInt(portText.mid(3).trimmed()), QString()};
    if (const auto number = WholeNumberFromText(portText))
        return {*number, QString()};
    return {current, QString()};
}

TDeviceParametersForm::TDeviceParametersForm(SerialPort& dtePort, SerialPort& dcePort,
                                             TCaptureSettings& settings, const QLocale& locale)
    : m_dtePort(dtePort), m_dcePort(dcePort), m_settings(settings), m_locale(locale)
{
}

void TDeviceParametersForm::LoadPanel(TPortPanel& panel, const SerialPort& port)
{
    panel.PortNum = PortMap::portName(port.PortNum());
    panel.BaudRate = BaudRateText(port);
    panel.DataBits = indexOf(port.Databits(), DataBitsItems());
    panel.StopBits = indexOf(port.Stopbits(), StopBitsItems());
    panel.Parity = indexOf(port.Parity(), ParityItems());
    panel.FlowControl = GetFlowControlKind(port);
}

void TDeviceParametersForm::LoadControls()
{
    LoadPanel(DTE, m_dtePort);
    LoadPanel(DCE, m_dcePort);
    DTE.Mode = indexOf(m_settings.DTEMode, ModeItems());
    DCE.Mode = indexOf(m_settings.DCEMode, ModeItems());
    ApplySourceRule();

    DTE.AssertDTR = m_settings.DTEAssertDTR;
    DTE.AssertRTS = m_settings.DTEAssertRTS;
    DTE.StripNulls = m_settings.DTEStripNulls;
    DCE.AssertDTR = m_settings.DCEAssertDTR;
    DCE.AssertRTS = m_settings.DCEAssertRTS;
    DCE.StripNulls = m_settings.DCEStripNulls;

    AppendToFile = m_settings.AppendToFile;
    CaptureFormat = indexOf(m_settings.Format, CaptureFormatItems());
    TimeStamp = m_settings.RelativeTimeStamp;
    Timeout = DecimalToText(m_settings.TimeOut, 3, m_locale);
    UseTimeout = m_settings.UseTimeOut;
    Terminator = indexOf(m_settings.Terminator, TerminatorItems());
    StripTerminator = m_settings.StripTerminator;
    CaptureLineStates = m_settings.CaptureLineStates;
}

int TDeviceParametersForm::ModeToStore(const TPortPanel& panel, TPortMode current)
{
    return selected(panel.Mode, ModeItems()).value_or(current);
}

void TDeviceParametersForm::AcceptPorts()
{
    // A new device path on one side never takes a number the other side has
    // or names, so one side's device is never re-pointed to the other's.
    QSet<int> dceNumbers{m_dcePort.PortNum()};
    try {
        if (const TPortChoice named = PortChoiceFromText(DCE.PortNum, m_dcePort.PortNum()); named.NewPath.isEmpty())
            dceNumbers << named.PortNum;
    } catch (const EConvertError&) {
        // Reported when the DCE text is read in its turn.
    }
    // This can throw EConvertError before either port is touched.
    const TPortChoice dte = PortChoiceFromText(DTE.PortNum, m_dtePort.PortNum(), dceNumbers);
    TPortChoice dce;
    try {
        dce = PortChoiceFromText(DCE.PortNum, m_dcePort.PortNum(), {dte.PortNum});
    } catch (const EConvertError&) {
        // The DTE choice, already resolved, is applied before the error goes on, so the DTE port
        // keeps its new number while the DCE port and everything Accept writes after it stay as
        // they were.
        dte.ApplyTo(m_dtePort);
        throw;
    }
    // The same new path typed on both sides is one device under one number.
    if (!dte.NewPath.isEmpty() && dce.NewPath == dte.NewPath)
        dce = dte;

    // Uses the modes this Accept will store, so a side being switched to Disabled now does not
    // count as enabled.
    const bool bothEnabled = ModeToStore(DTE, m_settings.DTEMode) != pmDisabled
                             && ModeToStore(DCE, m_settings.DCEMode) != pmDisabled;
    if (bothEnabled && SameDevice(dte.DevicePath(), dce.DevicePath()))
        throw EPortConflict(QStringLiteral("DTE and DCE cannot both use %1 (%2)")
                                .arg(PortMap::portName(dte.PortNum), dte.DevicePath()));
    dte.ApplyTo(m_dtePort);
    dce.ApplyTo(m_dcePort);
}

void TDeviceParametersForm::Accept()
{
    // Both rates are parsed before anything is written, so a bad rate on either side leaves ports
    // and settings untouched.
    const TBaudRateChoice dteBaudRate = baudRateOf(DTE, "DTE");
    const TBaudRateChoice dceBaudRate = baudRateOf(DCE, "DCE");

    AcceptPorts();

    acceptLineSettings(DTE, dteBaudRate, m_dtePort);
    acceptLineSettings(DCE, dceBaudRate, m_dcePort);

    acceptMode(DTE.Mode, m_settings.DTEMode);
    acceptMode(DCE.Mode, m_settings.DCEMode);

    acceptFlowControl(DTE, m_dtePort);
    acceptFlowControl(DCE, m_dcePort);

    m_settings.DTEAssertDTR = DTE.AssertDTR;
    m_settings.DCEAssertDTR = DCE.AssertDTR;
    m_settings.DTEAssertRTS = DTE.AssertRTS;
    m_settings.DCEAssertRTS = DCE.AssertRTS;
    m_settings.DTEStripNulls = DTE.StripNulls;
    m_settings.DCEStripNulls = DCE.StripNulls;

    m_settings.AppendToFile = AppendToFile;
    if (auto i = selected(CaptureFormat, CaptureFormatItems()))
        m_settings.Format = TCaptureFormat(*i);
    m_settings.RelativeTimeStamp = TimeStamp;
    m_settings.UseTimeOut = UseTimeout;
    if (auto i = selected(Terminator, TerminatorItems()))
        m_settings.Terminator = TDataTerminator(*i);
    m_settings.StripTerminator = StripTerminator;

    // A time-out that is no number keeps the old value.
    if (const auto seconds = DecimalFromText(Timeout, m_locale))
        m_settings.TimeOut = TimeOutFromSeconds(*seconds);

    m_settings.CaptureLineStates = CaptureLineStates;
}

void TDeviceParametersForm::Normalize()
{
    // Everything of the DTE panel but the port; the rule sets ModeEnabled.
    const QString dcePort = DCE.PortNum;
    // The whole panel is copied, Mode included: with DTE in Source the DCE panel also gets Source,
    // and ApplySourceRule then turns it to Disabled.
    DCE = DTE;
    DCE.PortNum = dcePort;
    ApplySourceRule();
}

void TDeviceParametersForm::Swap()
{
    // The port texts change places too, and the Source rule is run again for the swapped modes.
    std::swap(DTE, DCE);
    ApplySourceRule();
}

void TDeviceParametersForm::DTEModeChange(int mode)
{
    // Stored first, so applyModeChoice sees the new mode.
    DTE.Mode = mode;
    applyModeChoice(DTE, DCE);
}

void TDeviceParametersForm::DCEModeChange(int mode)
{
    DCE.Mode = mode;
    applyModeChoice(DCE, DTE);
}

void TDeviceParametersForm::UseDetectedSettings(TPortPanel& found, const TLineCandidate& settings)
{
    // The found ordinal shows as its list item; one the list does not know leaves the text empty.
    found.BaudRate = BaudRateText(settings.Baudrate, 0);
    // The found ordinals go into the lists unchanged, since index = ordinal.
    found.DataBits = settings.Databits;
    found.StopBits = settings.Stopbits;
    found.Parity = settings.Parity;
    if (!UseBoth)
        return;
    // The panel is told apart by address: found must be DTE or DCE itself, since any other panel
    // is taken as DCE's and DTE then receives the settings.
    TPortPanel& other = &found == &DTE ? DCE : DTE;
    other.Mode = found.Mode;
    other.BaudRate = found.BaudRate;
    other.DataBits = found.DataBits;
    other.StopBits = found.StopBits;
    other.Parity = found.Parity;
}

void TDeviceParametersForm::ApplySourceRule()
{
    // Both lists are unlocked first so a lock from an earlier mode does not linger; with both
    // sides in Source, DTE wins and DCE becomes Disabled.
    DTE.ModeEnabled = true;
    DCE.ModeEnabled = true;
    if (DTE.Mode == pmSource)
        applyModeChoice(DTE, DCE);
    else if (DCE.Mode == pmSource)
        applyModeChoice(DCE, DTE);
}

} // namespace qv
