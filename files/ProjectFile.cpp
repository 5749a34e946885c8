/*
 * Reads and writes one configuration of the DTE and DCE ports as keys of an IniFile, and builds
 * the main window's titles. LoadConfiguration reads each key through small helpers that clamp
 * enumerations and resolve the user-defined baud rate, then applies the values directly to the
 * ports and capture settings. SaveConfiguration writes the same keys in a fixed order inside one
 * IniFileUpdate, so the whole file is written once, at Commit. The ConfigurationFile kind changes
 * only the DCE port's default and whether "StripTerminator" is read and written.
 */
#include "files/ProjectFile.h"

#include "engine/SerialPort.h"


namespace qv {
namespace {

const QString sDTE = QStringLiteral("DTE");
const QString sDCE = QStringLiteral("DCE");
const QString sCapture = QStringLiteral("Capture");
const QString sSourceMonitor = QStringLiteral("SourceMonitor");
const QString sUI = QStringLiteral("UI");

const QString kPort = QStringLiteral("Port");
const QString kBaud = QStringLiteral("Baud");
const QString kUserBaud = QStringLiteral("UserBaud");
const QString kDataBits = QStringLiteral("DataBits");
const QString kStopBits = QStringLiteral("StopBits");
const QString kParity = QStringLiteral("Parity");
const QString kOutCtsFlow = QStringLiteral("OutCtsFlow");
const QString kOutDsrFlow = QStringLiteral("OutDsrFlow");
const QString kXonXoffOut = QStringLiteral("XonXoffOut");
const QString kXonXoffIn = QStringLiteral("XonXoffIn");
const QString kControlDtr = QStringLiteral("ControlDtr");
const QString kControlRts = QStringLiteral("ControlRts");
const QString kAppendToFile = QStringLiteral("AppendToFile");
const QString kFormat = QStringLiteral("Format");
const QString kRelativeTimeStamp = QStringLiteral("RelativeTimeStamp");
const QString kTraceActions = QStringLiteral("TraceActions");
const QString kMode = QStringLiteral("Mode");
const QString kAssertDTR = QStringLiteral("AssertDTR");
const QString kAssertRTS = QStringLiteral("AssertRTS");
const QString kStripNulls = QStringLiteral("StripNulls");
const QString kUseTimeOut = QStringLiteral("UseTimeOut");
const QString kTerminator = QStringLiteral("Terminator");
const QString kStripTerminator = QStringLiteral("StripTerminator");
const QString kTimeOut = QStringLiteral("TimeOut");
const QString kTheme = QStringLiteral("Theme");

// An ordinal key: a value outside 0..last reads as the default, so every
// enumeration handed on holds one of its listed values.
template <typename Enum>
Enum ReadOrdinal(const IniFile& ini, const QString& section, const QString& key, Enum defaultValue, Enum last)
{
    // The default is also what ReadInteger gives for a missing key, so a missing key and an
    // out-of-range one end the same way. For example, a "StopBits" of -1 fails the value >= 0 test
    // and reads as sb1.
    const int value = ini.ReadInteger(section, key, int(defaultValue));
    return value >= 0 && value <= int(last) ? Enum(value) : defaultValue;
}

// "Baud" 0 is the user-defined rate, held in "UserBaud"; without a usable
// "UserBaud" it reads as the default.
void LoadBaudrate(const IniFile& ini, const QString& section, SerialPort& port)
{
    // The upper bound br256000 keeps brUser inside the accepted range, since "Baud" 0 is the
    // user-defined rate.
    constexpr TVaBaudrate defaultRate = br4800;
    TVaBaudrate baudrate = ReadOrdinal(ini, section, kBaud, defaultRate, br256000);
    if (baudrate == brUser) {
        // A missing "UserBaud" reads as 0. That value then fails the range check and the rate
        // falls back to br4800.
        const int rate = ini.ReadInteger(section, kUserBaud, 0);
        if (IsUserBaudrateInRange(rate))
            port.SetUserBaudrate(rate);
        else
            baudrate = defaultRate;
    }
    // Set after the user rate, so a port switched to brUser already holds a usable rate.
    port.SetBaudrate(baudrate);
}

// "UserBaud" follows "Baud" and is there only while "Baud" is 0; older
// readers skip it.
void WriteBaudrate(IniFile& ini, const QString& section, const SerialPort& port)
{
    // Once "Baud" is no longer brUser, deleting "UserBaud" keeps an old rate from lingering beside
    // it.
    ini.WriteInteger(section, kBaud, int(port.Baudrate()));
    if (port.Baudrate() == brUser)
        ini.WriteInteger(section, kUserBaud, port.UserBaudrate());
    else
        ini.DeleteKey(section, kUserBaud);
}

void LoadPort(const IniFile& ini, const QString& section, int defaultPort, SerialPort& port)
{
    // The port number is taken as read, with no range check here.
    port.SetPortNum(ini.ReadInteger(section, kPort, defaultPort));
    LoadBaudrate(ini, section, port);
    // The default and the last value are both db8, so any value from 0 through db8 is accepted and
    // everything else reads as db8.
    port.SetDatabits(ReadOrdinal(ini, section, kDataBits, db8, db8));
    port.SetStopbits(ReadOrdinal(ini, section, kStopBits, sb1, sb2));
    port.SetParity(ReadOrdinal(ini, section, kParity, paEven, paSpace));

    // DsrSensitivity and TxContinueOnXoff are not stored and keep their values.
    TVaFlowControl flow = port.FlowControl();
    // Every flow flag defaults to false, so a file without these keys turns all four of them off.
    flow.OutCtsFlow = ini.ReadBool(section, kOutCtsFlow, false);
    flow.OutDsrFlow = ini.ReadBool(section, kOutDsrFlow, false);
    flow.XonXoffOut = ini.ReadBool(section, kXonXoffOut, false);
    flow.XonXoffIn = ini.ReadBool(section, kXonXoffIn, false);
    // DTR and RTS control are ordinals checked against their own last values, dtrHandshake and
    // rtsToggle.
    flow.ControlDtr = ReadOrdinal(ini, section, kControlDtr, dtrDisabled, dtrHandshake);
    flow.ControlRts = ReadOrdinal(ini, section, kControlRts, rtsDisabled, rtsToggle);
    port.SetFlowControl(flow);
}

void WriteFlowControl(IniFile& ini, const QString& section, const TVaFlowControl& flow)
{
    ini.WriteBool(section, kOutCtsFlow, flow.OutCtsFlow);
    ini.WriteBool(section, kOutDsrFlow, flow.OutDsrFlow);
    ini.WriteBool(section, kXonXoffOut, flow.XonXoffOut);
    ini.WriteBool(section, kXonXoffIn, flow.XonXoffIn);
    ini.WriteInteger(section, kControlDtr, int(flow.ControlDtr));
    ini.WriteInteger(section, kControlRts, int(flow.ControlRts));
}

} // namespace

// target is passed as const, but its members are references, so every setting read here is written
// through to the caller's ports and capture settings.
QString LoadConfiguration(const IniFile& ini, ConfigurationFile kind, const TConfiguration& target)
{
    const bool configIni = kind == ConfigurationFile::ConfigIni;
    LoadPort(ini, sDTE, 1, target.DTEComms);
    // A project file defaults both ports to 1, while CONFIG.INI defaults DCE to 2, so a fresh
    // CONFIG.INI opens two different ports.
    LoadPort(ini, sDCE, configIni ? 2 : 1, target.DCEComms);

    TCaptureSettings& cs = target.CaptureSettings;
    cs.AppendToFile = ini.ReadBool(sCapture, kAppendToFile, false);
    cs.Format = ReadOrdinal(ini, sCapture, kFormat, cfASCII, cfDecimal);
    cs.RelativeTimeStamp = ini.ReadBool(sCapture, kRelativeTimeStamp, false);
    cs.TraceActions = ini.ReadBool(sCapture, kTraceActions, false);

    // "Mode", "AssertDTR", "AssertRTS" and "StripNulls" sit in the DTE and DCE sections even
    // though they are kept in the capture settings.
    cs.DTEMode = ReadOrdinal(ini, sDTE, kMode, pmActive, pmSource);
    cs.DCEMode = ReadOrdinal(ini, sDCE, kMode, pmActive, pmSource);
    cs.DTEAssertDTR = ini.ReadBool(sDTE, kAssertDTR, false);
    cs.DTEAssertRTS = ini.ReadBool(sDTE, kAssertRTS, false);
    cs.DCEAssertDTR = ini.ReadBool(sDCE, kAssertDTR, false);
    cs.DCEAssertRTS = ini.ReadBool(sDCE, kAssertRTS, false);
    cs.DTEStripNulls = ini.ReadBool(sDTE, kStripNulls, false);
    cs.DCEStripNulls = ini.ReadBool(sDCE, kStripNulls, false);

    cs.UseTimeOut = ini.ReadBool(sSourceMonitor, kUseTimeOut, false);
    cs.Terminator = ReadOrdinal(ini, sSourceMonitor, kTerminator, dtNone, dtETX);
    // Not read from a project file, so loading one leaves StripTerminator as it was.
    if (configIni)
        cs.StripTerminator = ini.ReadBool(sSourceMonitor, kStripTerminator, false);
    // A missing key gives 0 seconds, which TimeOutFromSeconds converts to the stored time-out.
    cs.TimeOut = TimeOutFromSeconds(ini.ReadFloat(sSourceMonitor, kTimeOut, 0.0));

    // An empty string when [UI] has no "Theme".
    return ini.ReadString(sUI, kTheme, QString());
}

void SaveConfiguration(IniFile& ini, ConfigurationFile kind, const SerialPort& dte, const SerialPort& dce,
                       const TCaptureSettings& cs, const QString& theme)
{
    // Every write below goes through this update and reaches the file only at Commit. The order of
    // the writes sets the key layout of a new file.
    IniFileUpdate update(ini);
    ini.WriteInteger(sDTE, kPort, dte.PortNum());
    ini.WriteInteger(sDCE, kPort, dce.PortNum());
    // Each port writes its own "Baud", plus "UserBaud" only while that port's rate is
    // user-defined.
    WriteBaudrate(ini, sDTE, dte);
    WriteBaudrate(ini, sDCE, dce);
    ini.WriteInteger(sDTE, kDataBits, int(dte.Databits()));
    ini.WriteInteger(sDCE, kDataBits, int(dce.Databits()));
    ini.WriteInteger(sDTE, kStopBits, int(dte.Stopbits()));
    ini.WriteInteger(sDCE, kStopBits, int(dce.Stopbits()));
    ini.WriteInteger(sDTE, kParity, int(dte.Parity()));
    ini.WriteInteger(sDCE, kParity, int(dce.Parity()));
    WriteFlowControl(ini, sDTE, dte.FlowControl());
    WriteFlowControl(ini, sDCE, dce.FlowControl());

    ini.WriteBool(sCapture, kAppendToFile, cs.AppendToFile);
    ini.WriteInteger(sCapture, kFormat, int(cs.Format));
    ini.WriteBool(sCapture, kRelativeTimeStamp, cs.RelativeTimeStamp);
    ini.WriteBool(sCapture, kTraceActions, cs.TraceActions);

    ini.WriteInteger(sDTE, kMode, int(cs.DTEMode));
    ini.WriteInteger(sDCE, kMode, int(cs.DCEMode));
    ini.WriteBool(sDTE, kAssertDTR, cs.DTEAssertDTR);
    ini.WriteBool(sDTE, kAssertRTS, cs.DTEAssertRTS);
    ini.WriteBool(sDCE, kAssertDTR, cs.DCEAssertDTR);
    ini.WriteBool(sDCE, kAssertRTS, cs.DCEAssertRTS);
    ini.WriteBool(sDTE, kStripNulls, cs.DTEStripNulls);
    ini.WriteBool(sDCE, kStripNulls, cs.DCEStripNulls);

    ini.WriteBool(sSourceMonitor, kUseTimeOut, cs.UseTimeOut);
    ini.WriteInteger(sSourceMonitor, kTerminator, int(cs.Terminator));
    // Kept symmetric with the load, which reads "StripTerminator" only from CONFIG.INI.
    if (kind == ConfigurationFile::ConfigIni)
        ini.WriteBool(sSourceMonitor, kStripTerminator, cs.StripTerminator);
    // Held in single precision: 0.1 s is written as 0.100000001490116.
    ini.WriteFloat(sSourceMonitor, kTimeOut, double(cs.TimeOut));

    // The theme name is saved as given, even when it is empty.
    ini.WriteString(sUI, kTheme, theme);
    update.Commit();
}

QString ProjectWindowTitle(const QString& projectName)
{
    // An empty name is the untitled project that SetProjectName produces for a new configuration.
    if (projectName.isEmpty())
        return QStringLiteral("Quorvane [untitled]");
    return QStringLiteral("Quorvane [") + projectName + QLatin1Char(']');
}

QString InitialWindowTitle()
{
    return QStringLiteral("Kestrava [untitled]");
}

QString CaptureWindowTitle(const QString& captureFile)
{
    return QStringLiteral("Kestrava [") + captureFile + QLatin1Char(']');
}

} // namespace qv
