#pragma once

// The form model of the "Device parameters" dialog: the state of every
// control and the dialog's commands, apart from any widget. It edits the two
// ports and the capture settings the opener lends it, and writes to them only
// on Accept.

#include "engine/CaptureSettings.h"
#include "portconfig/BaudRateText.h"
#include "portconfig/FindLineSettings.h"
#include "portconfig/PortDiscovery.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qv {

class SerialPort;

// The fixed lists of the dialog. The selected index is what gets stored:
// index = ordinal. The baud-rate list (BaudRateItems) is edited as text.
QStringList ModeItems();
QStringList DataBitsItems();
QStringList ParityItems();
QStringList StopBitsItems();
QStringList FlowControlItems();
QStringList TerminatorItems();
QStringList CaptureFormatItems();

// The suggestions of a port field, by number: "COM1" to "COM8" and every
// port discovery finds, each with the device the port map gives it and, for
// a port found, its description, as in "COM1 (/dev/ttyS0)" or
// "COM3 (/dev/ttyUSB0: FTDI FT232R USB UART, serial A10K)".
QStringList PortSuggestions(const PortDiscovery& discovery = SystemPortDiscovery());
// A port text as it is typed: letters in upper case, except in a device path
// ("/dev/ttyUSB0") or the device shown after a suggestion.
QString PortTextAsTyped(const QString& text);
// A port text read as a port number. A device path the port map does not
// know yet gets a number that is free and none of taken, but is recorded in
// the map only when the choice is applied, so a rejected Accept leaves the map
// alone.
struct TPortChoice {
    int PortNum = 0;
    QString NewPath;    // the device to record under PortNum; empty: none

    // The device the choice opens.
    QString DevicePath() const;
    // Records a new path in the port map and gives the port its number.
    void ApplyTo(SerialPort& port) const;
};
// "COM<n>" (a device shown in brackets after it is ignored) and a plain whole
// number give that number; a device path gives the number the port map
// reaches it under, or a free one; any other text keeps current. Throws
// EConvertError when the text after "COM" is not a whole number.
TPortChoice PortChoiceFromText(const QString& text, int current, const QSet<int>& taken = {});

// Accept refused because both enabled sides name the same device.
class EPortConflict : public std::runtime_error {
public:
    explicit EPortConflict(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One side's panel. A list index of -1 means no selection: the port holds a
// value the list does not offer, and Accept leaves that value alone. The
// baud rate is the text of an editable list: an item or a typed rate.
struct TPortPanel {
    int Mode = pmActive;
    bool ModeEnabled = true;
    QString PortNum;
    QString BaudRate;
    int DataBits = -1;
    int Parity = -1;
    int StopBits = -1;
    int FlowControl = -1;
    bool AssertDTR = false;
    bool AssertRTS = false;
    bool StripNulls = false;

    bool operator==(const TPortPanel&) const = default;
};

class TDeviceParametersForm {
public:
    // The locale gives the decimal separator of the time-out text.
    TDeviceParametersForm(SerialPort& dtePort, SerialPort& dcePort, TCaptureSettings& settings,
                          const QLocale& locale = QLocale());

    // --- The controls.
    TPortPanel DTE;
    TPortPanel DCE;
    int Terminator = -1;
    bool StripTerminator = false;
    QString Timeout = QStringLiteral("0");
    bool UseTimeout = false;
    bool AppendToFile = false;      // "Append to capture file" rather than "Overwrite"
    int CaptureFormat = -1;
    bool TimeStamp = false;         // "Relative timestamp"
    bool CaptureLineStates = false;

    // "Save as DTE and DCE settings" at the last settings prompt.
    bool UseBoth = false;

    // Fills every control from the ports and the settings.
    void LoadControls();
    // Writes every control back, in a fixed order. A baud-rate text that is
    // no rate throws EConvertError before anything is written. A port text
    // after "COM" that is not a whole number throws EConvertError there; what
    // was written before stays written and nothing after it is. When both
    // sides that are not Disabled name the same device it throws
    // EPortConflict and writes nothing.
    void Accept();
    // "DCE uses DTE parameters": the DTE panel's selections, but the port, go
    // to the DCE panel.
    void Normalize();
    // "Swap DTE and DCE parameters": the two panels change places.
    void Swap();
    // The user picked a mode in a side's list: Source there forces the other
    // side to Disabled and locks its list; any other mode unlocks it.
    void DTEModeChange(int mode);
    void DCEModeChange(int mode);
    // The search listens only, so it is offered for a side shown as Passive.
    bool FindDTEAvailable() const { return DTE.Mode == pmPassive; }
    bool FindDCEAvailable() const { return DCE.Mode == pmPassive; }
    // Settings the search found for one side go into its lists; with UseBoth
    // the other side also takes them and the found side's mode. The Source
    // rule is not run.
    void UseDetectedSettings(TPortPanel& found, const TLineCandidate& settings);

    // A typed port text, turned to upper case as the field does.
    static void SetPortText(TPortPanel& panel, const QString& typed) { panel.PortNum = PortTextAsTyped(typed); }

private:
    // The Source rule as a whole form shows it: a side in Source leaves the
    // other side Disabled and locked, the DTE side first.
    void ApplySourceRule();
    // The port numbers of both panels, checked and applied.
    void AcceptPorts();
    // The mode a panel's list will store: its selection, else the current one.
    static int ModeToStore(const TPortPanel& panel, TPortMode current);
    void LoadPanel(TPortPanel& panel, const SerialPort& port);

    SerialPort& m_dtePort;
    SerialPort& m_dcePort;
    TCaptureSettings& m_settings;
    QLocale m_locale;
};

} // namespace qv
