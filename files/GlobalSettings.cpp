/*
 * Reads and writes the program's settings in the config INI file: the monitor-mode, properties and
 * flag keys under ConfigSection, and the port paths under PortsSection. Each loader falls back to
 * the values of a default-constructed config, apart from the few noted. The savers that write
 * several keys do so between an IniFileUpdate and its Commit. LoadConfigIntoState ties the pieces
 * together at startup.
 */
#include "files/GlobalSettings.h"

#include "engine/MonitorState.h"
#include "engine/PortMap.h"
#include "files/ProgramFolder.h"

namespace qv {
namespace {

// These texts are the key names stored in the file; renaming one makes existing files lose that
// setting.
const QString kMonitorModePath = QStringLiteral("MonitorModePath");
const QString kMonitorModePrefix = QStringLiteral("MonitorModePrefix");
const QString kMonitorModeInterval = QStringLiteral("MonitorModeInterval");
const QString kMonitorModeUseTime = QStringLiteral("MonitorModeUseTime");
const QString kDisplayLines = QStringLiteral("DisplayLines");
const QString kActionLines = QStringLiteral("ActionLines");
const QString kAlwaysCapture = QStringLiteral("AlwaysCapture");
const QString kUseASCIICtrlCodes = QStringLiteral("UseASCIICtrlCodes");
const QString kDataBGColor = QStringLiteral("DataBGColor");
const QString kTraceFGColor = QStringLiteral("TraceFGColor");
const QString kTraceBGColor = QStringLiteral("TraceBGColor");
const QString kEmbedTrace = QStringLiteral("EmbedTrace");
const QString kReconnectLostDevices = QStringLiteral("ReconnectLostDevices");

// The port number of a "COM<n>" key, or 0.
int PortNumberOfKey(const QString& key)
{
    // The prefix is matched without regard to case: "com7" gives 7, while "COM0", "COM-3" and
    // "COMX" all give 0.
    if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int number = key.mid(3).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

} // namespace

IniFile ConfigIniForReading()
{
    return IniFile(ProgramFolder::ConfigIniReadPath());
}

IniFile ConfigIniForWriting()
{
    return IniFile(ProgramFolder::ConfigIniWritePath());
}

TMonitorModeConfig LoadMonitorModeConfig(const IniFile& ini)
{
    const TMonitorModeConfig defaults;
    TMonitorModeConfig config;
    // The folder default comes from ProgramFolder, not from the defaults object used for the other
    // keys.
    config.MonitorModePath = ini.ReadString(ConfigSection, kMonitorModePath, ProgramFolder::WritableFolder());
    config.MonitorModePrefix = ini.ReadString(ConfigSection, kMonitorModePrefix, defaults.MonitorModePrefix);
    config.MonitorModeInterval = ini.ReadString(ConfigSection, kMonitorModeInterval, defaults.MonitorModeInterval);
    config.MonitorModeUseTime = ini.ReadBool(ConfigSection, kMonitorModeUseTime, defaults.MonitorModeUseTime);
    return config;
}

void SaveMonitorModeConfig(IniFile& ini, const TMonitorModeConfig& config)
{
    // Commit is reached only after every write has returned, so a throwing write skips it.
    IniFileUpdate update(ini);
    ini.WriteString(ConfigSection, kMonitorModePath, config.MonitorModePath);
    ini.WriteString(ConfigSection, kMonitorModePrefix, config.MonitorModePrefix);
    ini.WriteString(ConfigSection, kMonitorModeInterval, config.MonitorModeInterval);
    ini.WriteBool(ConfigSection, kMonitorModeUseTime, config.MonitorModeUseTime);
    update.Commit();
}

TPropertiesConfig LoadPropertiesConfig(const IniFile& ini)
{
    const TPropertiesConfig defaults;
    TPropertiesConfig config;
    config.DisplayLines = ini.ReadInteger(ConfigSection, kDisplayLines, defaults.DisplayLines);
    config.ActionLines = ini.ReadInteger(ConfigSection, kActionLines, defaults.ActionLines);
    config.AlwaysCapture = ini.ReadInteger(ConfigSection, kAlwaysCapture, defaults.AlwaysCapture);
    config.UseASCIICtrlCodes = ini.ReadBool(ConfigSection, kUseASCIICtrlCodes, defaults.UseASCIICtrlCodes);
    config.DataBGColor = ini.ReadInteger(ConfigSection, kDataBGColor, defaults.DataBGColor);
    config.TraceFGColor = ini.ReadInteger(ConfigSection, kTraceFGColor, defaults.TraceFGColor);
    config.TraceBGColor = ini.ReadInteger(ConfigSection, kTraceBGColor, defaults.TraceBGColor);
    return config;
}

void SavePropertiesConfig(IniFile& ini, const TPropertiesConfig& config)
{
    IniFileUpdate update(ini);
    ini.WriteInteger(ConfigSection, kDisplayLines, config.DisplayLines);
    ini.WriteInteger(ConfigSection, kActionLines, config.ActionLines);
    ini.WriteInteger(ConfigSection, kAlwaysCapture, config.AlwaysCapture);
    ini.WriteBool(ConfigSection, kUseASCIICtrlCodes, config.UseASCIICtrlCodes);
    ini.WriteInteger(ConfigSection, kDataBGColor, config.DataBGColor);
    ini.WriteInteger(ConfigSection, kTraceFGColor, config.TraceFGColor);
    ini.WriteInteger(ConfigSection, kTraceBGColor, config.TraceBGColor);
    update.Commit();
}

void ApplyPropertiesToState(const TPropertiesConfig& config, TMonitorState& state)
{
    // The three colours stay out of the state; they are kept only in the config that
    // LoadConfigIntoState returns.
    state.DisplayLines = config.DisplayLines;
    state.ActionLines = config.ActionLines;
    state.AlwaysCapture = config.AlwaysCapture;
    state.UseASCIICtrlCodes = config.UseASCIICtrlCodes;
}

TPropertiesConfig PropertiesFromState(const TMonitorState& state, const TPropertiesConfig& colours)
{
    // The colour fields come from colours; the four state fields overwrite the rest.
    TPropertiesConfig config = colours;
    config.DisplayLines = state.DisplayLines;
    config.ActionLines = state.ActionLines;
    config.AlwaysCapture = state.AlwaysCapture;
    config.UseASCIICtrlCodes = state.UseASCIICtrlCodes;
    return config;
}

bool LoadEmbedTrace(const IniFile& ini)
{
    // A missing key means the trace is not embedded.
    return ini.ReadBool(ConfigSection, kEmbedTrace, false);
}

void SaveEmbedTrace(IniFile& ini, bool embedTrace)
{
    ini.WriteBool(ConfigSection, kEmbedTrace, embedTrace);
}

bool LoadReconnectLostDevices(const IniFile& ini)
{
    // A missing key means lost devices are reconnected.
    return ini.ReadBool(ConfigSection, kReconnectLostDevices, true);
}

void SaveReconnectLostDevices(IniFile& ini, bool reconnect)
{
    ini.WriteBool(ConfigSection, kReconnectLostDevices, reconnect);
}

TPropertiesConfig LoadConfigIntoState(const IniFile& ini, TMonitorState& state)
{
    const TPropertiesConfig config = LoadPropertiesConfig(ini);
    ApplyPropertiesToState(config, state);
    state.EmbedTrace = LoadEmbedTrace(ini);
    state.ReconnectLostDevices = LoadReconnectLostDevices(ini);
    // The full config is returned so the caller keeps the colours, which the state does not hold.
    return config;
}

void LoadPortMap(const IniFile& ini, PortMap& map)
{
    for (const QString& key : ini.ReadSection(PortsSection)) {
        const int number = PortNumberOfKey(key);
        const QString path = ini.ReadString(PortsSection, key, QString());
        // Keys that are not COM<n> and entries with an empty path are skipped.
        if (number > 0 && !path.isEmpty())
            map.setConfigured(number, path);
    }
}

void SavePortMap(IniFile& ini, const PortMap& map)
{
    IniFileUpdate update(ini);
    const QMap<int, QString> configured = map.configured();
    for (auto it = configured.constBegin(); it != configured.constEnd(); ++it) {
        const QString key = PortMap::portName(it.key());
        // Only changed values are written, so an unchanged map rewrites nothing.
        if (ini.ReadString(PortsSection, key, QString()) != it.value())
            ini.WriteString(PortsSection, key, it.value());
    }
    // The section is read again after the writes; keys for numbers no longer configured are
    // deleted, while keys that are not COM<n> give 0 and are left alone.
    for (const QString& key : ini.ReadSection(PortsSection)) {
        const int number = PortNumberOfKey(key);
        if (number > 0 && !configured.contains(number))
            ini.DeleteKey(PortsSection, key);
    }
    update.Commit();
}

} // namespace qv
