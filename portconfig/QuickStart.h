#pragma once

// The form model of the "Quick start" wizard: the state of every control on
// its five pages, the page rules and Finish, apart from any widget. The
// wizard never reads the current configuration: every control starts from
// the values set here. Finish fills the settings object the caller lends and
// the result; nothing is applied before it.

#include "engine/CaptureSettings.h"
#include "portconfig/BaudRateText.h"
#include "portconfig/ConnectionTypes.h"
#include "portconfig/PortDiscovery.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qv {

// What Finish hands back besides the settings object.
struct TQuickStartResult {
    QString CaptureFileName;  // as typed
    bool Interactive = false; // the send panel is shown
    bool StartMonitoring = false;
    TFlowControlKind FlowControl = fcNone;
    int DTEPort = 1;
    int DCEPort = 1;
    TBaudRateChoice BaudRate;
    int DataBits = 0;
    int Parity = 0;
    int StopBits = 0;
    QString ConfigurationName;

    bool operator==(const TQuickStartResult&) const = default;
};

class TQuickStartForm {
public:
    enum TPage { pgWelcome, pgCommsSettings, pgCaptureSettings, pgInteraction, pgFinish, PageCount };
    static QString PageTitle(int page);
    static QString PageSubtitle(int page);

    // The locale gives the decimal separator of the time-out text.
    explicit TQuickStartForm(TCaptureSettings& settings, const QLocale& locale = QLocale());

    // --- The controls, at their starting values.
    // "Welcome": the connection types and the selected row (-1: none).
    QList<TConnectionType> Connections;
    int Connection = -1;
    // "Comms settings"; list indexes as in the device parameters dialog.
    // A list item or a typed rate (BaudRateFromText).
    QString BaudRate = QStringLiteral("2400");
    int DataBits = 4;       // "8"
    int Parity = 0;         // "None"
    int StopBits = 0;       // "1"
    int FlowControl = 0;    // "None"
    bool StripNulls = false;
    // Both port lists offer the same entries: at first "COM1" to "COM8",
    // with COM1 and COM2 selected; -1 selects nothing.
    QList<TListedPort> Ports;
    int DTEPort = 0;
    int DCEPort = 1;
    bool DTEAssertDTR = false, DTEAssertRTS = false;
    bool DCEAssertDTR = false, DCEAssertRTS = false;
    // "Capture settings"
    int Terminator = 2;     // "CR+LF"
    bool StripTerminator = false;
    QString Timeout = QStringLiteral("0");
    bool UseTimeout = false;
    bool AppendToFile = false;  // "Append to capture file" rather than "Overwrite"
    int Format = 0;             // "ASCII"
    bool RelativeTimestamp = false;
    bool CaptureLineStates = false;
    QString FileName;
    // "Interaction"
    bool Interact = true;
    // "Finish"
    QString ConfigurationName;
    bool StartImmediately = true;

    // --- Navigation state.
    // The page list beside the pages shows the pages only while this is set.
    bool RouteMapAllowed = false;
    // Back and Next of "Comms settings".
    bool CommsNavigationEnabled = true;

    // As the wizard shows: reads the connection types and discovers the
    // ports. Without a readable list file the list stays empty and the port
    // lists offer "COM1" to "COM8" with COM1 and COM2 selected; returns the
    // reason the list could not be read (empty when it was).
    QString FormShow(const QString& connectionsFile, const PortDiscovery& discovery);

    // The selected type's ItemNo; 0 when no row is selected.
    int ItemNo() const;
    bool UsesTwoPorts() const { return ItemNo() == 1 || ItemNo() == 2; }
    bool DCEGroupVisible() const { return UsesTwoPorts(); }
    // "Interaction" is skipped for type 2; every other page is always on.
    bool PageEnabled(int page) const { return page != pgInteraction || ItemNo() != 2; }
    // The page Next and Back lead to, skipping disabled pages; -1 past the ends.
    int NextPage(int page) const;
    int PreviousPage(int page) const;

    // The user picked another connection type, or one of the port lists.
    void ConnectionChange(int row);
    void PortChange();
    // The same port on both sides of a two-port type locks the "Comms
    // settings" page (Back, Next and the page list) until the user changes
    // a port or cancels.
    void CheckPortConflict();

    // Why the baud-rate text is refused; empty when it is a rate.
    QString BaudRateError() const;

    // Fills the settings and the result. A baud-rate text that is no rate
    // throws EConvertError ("Baud rate: " and BaudRateTextError), as does a
    // time-out that is not a number ("Timeout (sec): '<text>' is not a valid
    // floating point value"), before anything is filled; the user corrects
    // it and finishes again.
    void Finish();
    const TQuickStartResult& Result() const { return m_result; }
    TCaptureSettings& Settings() { return m_settings; }

private:
    int PortNumber(int index) const;

    TCaptureSettings& m_settings;
    QLocale m_locale;
    TQuickStartResult m_result;
};

} // namespace qv
