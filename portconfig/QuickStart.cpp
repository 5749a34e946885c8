/*
 * Holds the state behind a quick start wizard: page titles and navigation, connection and port
 * choices, and the conversion of typed values into capture settings. FormShow loads the connection
 * types and discovers ports, and must run before the choices mean anything. Every connection or
 * port change re-runs the two-port conflict check, which turns navigation and the route map on or
 * off. Finish validates the baud rate and timeout, fills the referenced settings, and stores the
 * remaining choices in m_result.
 */
#include "portconfig/QuickStart.h"

#include "portconfig/NumberText.h"

#include <algorithm>
#include <cfloat>

namespace qv {
QString TQuickStartForm::PageTitle(int page)
{
    static const QStringList titles{"Welcome", "Comms settings", "Capture settings", "Interaction", "Finish"};
    // QStringList::value gives an empty text for a page outside the list.
    return titles.value(page);
}

QString TQuickStartForm::PageSubtitle(int page)
{
    static const QStringList subtitles{
        "Quick start assists in configuring and starting a new session using Kestrava. Your computer supports the "
        "following connection types. Before continuing, please select the type of connection you wish to use.",
        "Select the communications parameters used by the device with which you wish to communicate.",
        "Select the settings used during capture, and logging. If you do not wish to log the communications, "
        "leave the file name blank.",
        "You have selected interactive mode. By default, the function to send characters to the peripheral device "
        "is switched on.",
        "If you do not wish to re-use these settings, leave the configuration name blank. If you are satisifed "
        "with your settings, click on the Finish button to complete Quick Start."};
    return subtitles.value(page);
}

TQuickStartForm::TQuickStartForm(TCaptureSettings& settings, const QLocale& locale)
    : Ports(BuiltInPorts()), m_settings(settings), m_locale(locale)
{
}

QString TQuickStartForm::FormShow(const QString& connectionsFile, const PortDiscovery& discovery)
{
    RouteMapAllowed = true;
    try {
        Connections = LoadConnectionTypes(connectionsFile);
    } catch (const std::exception& error) {
        Connections.clear();
        // Row -1 clears the selection and re-runs the conflict check; the returned error text is
        // non-empty only on failure.
        ConnectionChange(-1);
        return QString::fromLocal8Bit(error.what());
    }
    Ports = DiscoverSerialPorts(discovery);
    DTEPort = Ports.isEmpty() ? -1 : 0;
    // DTE takes the first port and DCE the second, each -1 when there is no such port.
    DCEPort = Ports.size() >= 2 ? 1 : -1;
    if (Ports.size() < 2)
        Connections.removeIf([](const TConnectionType& type) { return type.ItemNo == 1 || type.ItemNo == 2; });
    ConnectionChange(Connections.isEmpty() ? -1 : 0);
    return {};
}

int TQuickStartForm::ItemNo() const
{
    // Returns 0 when nothing valid is selected, which Finish treats as none of types 1 to 3.
    return Connection >= 0 && Connection < Connections.size() ? Connections[Connection].ItemNo : 0;
}

int TQuickStartForm::NextPage(int page) const
{
    // Returns -1 when no later page is enabled; PreviousPage does the same going backward.
    for (int next = page + 1; next < PageCount; ++next)
        if (PageEnabled(next))
            return next;
    return -1;
}

int TQuickStartForm::PreviousPage(int page) const
{
    for (int previous = page - 1; previous >= 0; --previous)
        if (PageEnabled(previous))
            return previous;
    return -1;
}

void TQuickStartForm::ConnectionChange(int row)
{
    Connection = row;
    // A type that needs two ports may meet ports already set alike.
    CheckPortConflict();
}

void TQuickStartForm::PortChange()
{
    CheckPortConflict();
}

void TQuickStartForm::CheckPortConflict()
{
    const auto shown = [this](int index) {
        return index >= 0 && index < Ports.size() ? Ports[index].Text() : QString();
    };
    // Ports are compared by display text, so two invalid indexes both give empty text and count as
    // a conflict: with DTE and DCE both at -1 and two ports in use, navigation is disabled.
    const bool conflict = UsesTwoPorts() && shown(DTEPort) == shown(DCEPort);
    CommsNavigationEnabled = !conflict;
    RouteMapAllowed = !conflict;
}

int TQuickStartForm::PortNumber(int index) const
{
    // An index outside the list gives port 1.
    return index >= 0 && index < Ports.size() ? PortNumberFromName(Ports[index].Name) : 1;
}

QString TQuickStartForm::BaudRateError() const
{
    return BaudRateFromText(BaudRate) ? QString() : BaudRateTextError(BaudRate);
}

void TQuickStartForm::Finish()
{
    // Both checks throw before any settings field is written, so an invalid baud rate or timeout
    // leaves the settings unchanged.
    const std::optional<TBaudRateChoice> baudRate = BaudRateFromText(BaudRate);
    if (!baudRate)
        throw EConvertError(QStringLiteral("Baud rate: ") + BaudRateTextError(BaudRate));
    // Any number, negative ones included, as typed.
    const auto seconds = DecimalFromText(Timeout, m_locale);
    if (!seconds)
        throw EConvertError(QStringLiteral("Timeout (sec): '%1' is not a valid floating point value").arg(Timeout));

    TCaptureSettings& s = m_settings;
    TQuickStartResult result;
    // Appending needs a file name with visible characters; a blank name never appends.
    s.AppendToFile = !FileName.trimmed().isEmpty() && AppendToFile;
    result.CaptureFileName = FileName;
    s.Format = TCaptureFormat(Format);
    s.RelativeTimeStamp = RelativeTimestamp;
    s.TraceActions = true;

    const int type = ItemNo();
    // Other types leave both modes as they were.
    if (type == 1) {
        s.DTEMode = pmActive;
        s.DCEMode = pmActive;
    } else if (type == 2) {
        s.DTEMode = pmPassive;
        s.DCEMode = pmPassive;
    } else if (type == 3) {
        s.DTEMode = pmSource;
        s.DCEMode = pmDisabled;
    }
    s.DTEAssertDTR = DTEAssertDTR;
    s.DTEAssertRTS = DTEAssertRTS;
    // The DCE lines are asserted only when the connection uses two ports.
    s.DCEAssertDTR = UsesTwoPorts() && DCEAssertDTR;
    s.DCEAssertRTS = UsesTwoPorts() && DCEAssertRTS;
    s.DTEStripNulls = StripNulls;
    s.DCEStripNulls = StripNulls;

    // Clamped in double first, so 1e300 becomes FLT_MAX instead of overflowing the cast to float.
    s.TimeOut = float(std::clamp(*seconds, -double(FLT_MAX), double(FLT_MAX)));

    s.StripTerminator = StripTerminator;
    s.UseTimeOut = UseTimeout;
    s.CaptureLineStates = CaptureLineStates;
    s.Terminator = TDataTerminator(Terminator);

    // Type 2 sets both ports passive and is never interactive, whatever Interact says.
    result.Interactive = type != 2 && Interact;
    result.StartMonitoring = StartImmediately;
    result.FlowControl = TFlowControlKind(FlowControl);
    result.ConfigurationName = ConfigurationName;
    result.DTEPort = PortNumber(DTEPort);
    result.DCEPort = PortNumber(DCEPort);
    result.BaudRate = *baudRate;
    result.DataBits = DataBits;
    result.Parity = Parity;
    result.StopBits = StopBits;
    m_result = result;
}

} // namespace qv
