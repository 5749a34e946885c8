#pragma once

// The preferences of section "Config" of CONFIG.INI and the port-to-device
// table of section "Ports". Each group is read and written at its own moment:
//  - the monitor-mode keys: read when the main window is created, written
//    when the monitor-mode dialog closes with OK;
//  - the Properties keys: read when the main window is first shown, written
//    when the Properties dialog closes with OK;
//  - "EmbedTrace": read when the main window is first shown, written at each
//    click of "Save action trace to capture file";
//  - "ReconnectLostDevices" (on when missing): read with "EmbedTrace",
//    written at each click of "Reconnect lost devices";
//  - "Ports": read at start, written with the last-used configuration.
// The section is never rewritten as a whole. Each Save... below is one write
// of the file (IniFileUpdate), made on the file as it is on disk at that
// moment, and throws EIniFileError when the file cannot be written.

#include "files/IniFile.h"

#include <QString>

#include <cstdint>

namespace qv {

class PortMap;
struct TMonitorState;

// An operating-system colour value: red in bits 0-7, green in bits 8-15,
// blue in bits 16-23.
using TColor = std::int32_t;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;

struct TMonitorModeConfig {
    QString MonitorModePath;              // destination folder, ends in "/"
    QString MonitorModePrefix = QStringLiteral("mm");
    QString MonitorModeInterval = QStringLiteral("60"); // minutes, decimal text
    bool MonitorModeUseTime = true;

    bool operator==(const TMonitorModeConfig&) const = default;
};

struct TPropertiesConfig {
    int DisplayLines = 1000;      // 0 or less: no limit
    int ActionLines = 10;         // 0 or less: no limit
    int AlwaysCapture = 0;        // 0 current settings, 1 always capture, 2 always prompt
    bool UseASCIICtrlCodes = true;
    TColor DataBGColor = clWhite;
    TColor TraceFGColor = clBlack;
    TColor TraceBGColor = clWhite;

    bool operator==(const TPropertiesConfig&) const = default;
};

inline const QString ConfigSection = QStringLiteral("Config");
inline const QString PortsSection = QStringLiteral("Ports");

// CONFIG.INI as the program reads it, and as it writes it (the latter may
// seed the user's copy, see ProgramFolder). Open one for each use.
IniFile ConfigIniForReading();
IniFile ConfigIniForWriting();

// A missing key takes its default; the default monitor-mode folder is the
// folder that takes the program's writes (the program's folder when it can
// be written).
TMonitorModeConfig LoadMonitorModeConfig(const IniFile& ini);
// Writes the four keys in the order MonitorModePath, MonitorModePrefix,
// MonitorModeInterval, MonitorModeUseTime.
void SaveMonitorModeConfig(IniFile& ini, const TMonitorModeConfig& config);

TPropertiesConfig LoadPropertiesConfig(const IniFile& ini);
// Writes the seven keys in the order of the fields.
void SavePropertiesConfig(IniFile& ini, const TPropertiesConfig& config);

// Gives the monitor state the values it keeps (the line limits, the
// capture automation and the control-code choice); the colours stay with the
// window.
void ApplyPropertiesToState(const TPropertiesConfig& config, TMonitorState& state);
// The Properties values as the state holds them, colours taken from colours.
TPropertiesConfig PropertiesFromState(const TMonitorState& state, const TPropertiesConfig& colours);

bool LoadEmbedTrace(const IniFile& ini);
void SaveEmbedTrace(IniFile& ini, bool embedTrace);
bool LoadReconnectLostDevices(const IniFile& ini);
void SaveReconnectLostDevices(IniFile& ini, bool reconnect);

// The "Config" values as a program starts with them: the state takes the
// Properties values it keeps, EmbedTrace and ReconnectLostDevices; returns the Properties values,
// whose colours the window applies.
TPropertiesConfig LoadConfigIntoState(const IniFile& ini, TMonitorState& state);

// "Ports": key "COM<n>" = device path. Loading adds the entries to the map;
// saving writes every configured entry and drops keys of ports no longer
// configured.
void LoadPortMap(const IniFile& ini, PortMap& map);
void SavePortMap(IniFile& ini, const PortMap& map);

} // namespace qv
