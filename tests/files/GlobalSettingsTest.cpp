/*
 * Tests the global settings kept in CONFIG.INI inside the program folder: the Load and Save
 * functions for properties, monitor mode, embed trace, reconnect and the port map, each working
 * through an IniFile. The fixture points ProgramFolder at a fresh temporary directory, so each
 * test starts with no config file, and it resets the path to empty afterwards. Tests check both
 * the values read back and the exact bytes on disk, including CRLF line ends, key order and UTF-8
 * text.
 */
#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "files/ProgramFolder.h"
#include "tests/support/FileWriteCounter.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Each test gets its own temporary directory, which is removed with the fixture.
class GlobalSettingsTest : public ::testing::Test {
protected:
    GlobalSettingsTest() { ProgramFolder::SetPath(m_dir.path()); }
    ~GlobalSettingsTest() override { ProgramFolder::SetPath(QString()); }

    QString ConfigIni() const { return m_dir.filePath(QStringLiteral("CONFIG.INI")); }
    // Writes text as the whole config file and returns its path, so a test can start from
    // hand-written contents.
    QString ConfigWith(const QByteArray& text)
    {
        WriteBytes(ConfigIni(), text);
        return ConfigIni();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(GlobalSettingsTest, AnAbsentFileGivesEveryDefault)
{
    // Loading from a file that does not exist gives the defaults and, as checked at the end, does
    // not create the file.
    const IniFile ini(ConfigIni());
    EXPECT_EQ(LoadPropertiesConfig(ini), TPropertiesConfig());
    const TPropertiesConfig defaults;
    EXPECT_EQ(defaults.DisplayLines, 1000);
    EXPECT_EQ(defaults.ActionLines, 10);
    EXPECT_EQ(defaults.AlwaysCapture, 0);
    EXPECT_TRUE(defaults.UseASCIICtrlCodes);
    EXPECT_EQ(defaults.DataBGColor, 16777215);
    EXPECT_EQ(defaults.TraceFGColor, 0);
    EXPECT_EQ(defaults.TraceBGColor, 16777215);
    EXPECT_FALSE(LoadEmbedTrace(ini));
    EXPECT_TRUE(LoadReconnectLostDevices(ini)) << "on until switched off";

    const TMonitorModeConfig monitorMode = LoadMonitorModeConfig(ini);
    // By default the monitor mode folder is the program folder, with a trailing slash.
    EXPECT_EQ(monitorMode.MonitorModePath, ProgramFolder::Path());
    EXPECT_TRUE(monitorMode.MonitorModePath.endsWith(u'/'));
    EXPECT_EQ(monitorMode.MonitorModePrefix, QStringLiteral("mm"));
    EXPECT_EQ(monitorMode.MonitorModeInterval, QStringLiteral("60"));
    EXPECT_TRUE(monitorMode.MonitorModeUseTime);
    EXPECT_FALSE(QFile::exists(ConfigIni()));
}

TEST_F(GlobalSettingsTest, PropertiesKeysAreWrittenInTheirOrderBesideTheRest)
{
    // The existing keys in [Config] and the other section must survive the save.
    ConfigWith("[DTE]\r\nPort=3\r\n[Config]\r\nEmbedTrace=1\r\nActionLines=4\r\nMine=kept\r\n");
    IniFile ini(ConfigIni());
    TPropertiesConfig config;
    config.DisplayLines = 5;
    config.ActionLines = -1;
    config.AlwaysCapture = 2;
    config.UseASCIICtrlCodes = false;
    config.DataBGColor = 0x0000FF; // red
    config.TraceFGColor = 0xFF0000; // blue
    config.TraceBGColor = 0x00FF00;
    SavePropertiesConfig(ini, config);

    // The existing ActionLines line is rewritten in place, the unknown Mine key stays, and the
    // missing keys follow in field order; colours are written in decimal, so 0x0000FF becomes 255.
    EXPECT_EQ(ReadBytes(ConfigIni()),
              QByteArray("[DTE]\r\nPort=3\r\n[Config]\r\nEmbedTrace=1\r\nActionLines=-1\r\nMine=kept\r\n"
                         "DisplayLines=5\r\nAlwaysCapture=2\r\nUseASCIICtrlCodes=0\r\nDataBGColor=255\r\n"
                         "TraceFGColor=16711680\r\nTraceBGColor=65280\r\n"));
    EXPECT_EQ(LoadPropertiesConfig(IniFile(ConfigIni())), config);
}

TEST_F(GlobalSettingsTest, HandWrittenValuesFollowTheValueRules)
{
    // Section and key names match regardless of case, as the lowercase [config] and displaylines
    // show.
    ConfigWith("[config]\r\ndisplaylines=0x10\r\nActionLines=12a\r\nUseASCIICtrlCodes=yes\r\n"
               "DataBGColor=0xFF\r\nEmbedTrace=2\r\nMonitorModeUseTime=0\r\nMonitorModeInterval= 7.5 \r\n");
    const IniFile ini(ConfigIni());
    const TPropertiesConfig config = LoadPropertiesConfig(ini);
    // "0x10" is read as hexadecimal 16, while "12a" is not a number and leaves ActionLines at its
    // default of 10.
    EXPECT_EQ(config.DisplayLines, 16);
    EXPECT_EQ(config.ActionLines, 10);
    EXPECT_TRUE(config.UseASCIICtrlCodes);
    EXPECT_EQ(config.DataBGColor, 255);
    // Any nonzero value, here 2, reads as true.
    EXPECT_TRUE(LoadEmbedTrace(ini));
    const TMonitorModeConfig monitorMode = LoadMonitorModeConfig(ini);
    EXPECT_FALSE(monitorMode.MonitorModeUseTime);
    // Spaces around a string value are trimmed.
    EXPECT_EQ(monitorMode.MonitorModeInterval, QStringLiteral("7.5"));
}

TEST_F(GlobalSettingsTest, MonitorModeAndEmbedTraceRoundTrip)
{
    IniFile ini(ConfigIni());
    TMonitorModeConfig monitorMode;
    monitorMode.MonitorModePath = QStringLiteral("/var/log/q/");
    monitorMode.MonitorModePrefix = QStringLiteral("night");
    monitorMode.MonitorModeInterval = QStringLiteral("15");
    monitorMode.MonitorModeUseTime = false;
    SaveMonitorModeConfig(ini, monitorMode);
    SaveEmbedTrace(ini, true);
    SaveReconnectLostDevices(ini, false);

    EXPECT_EQ(ReadBytes(ConfigIni()),
              QByteArray("[Config]\r\nMonitorModePath=/var/log/q/\r\nMonitorModePrefix=night\r\n"
                         "MonitorModeInterval=15\r\nMonitorModeUseTime=0\r\nEmbedTrace=1\r\n"
                         "ReconnectLostDevices=0\r\n"));
    const IniFile again(ConfigIni());
    EXPECT_EQ(LoadMonitorModeConfig(again), monitorMode);
    EXPECT_TRUE(LoadEmbedTrace(again));
    EXPECT_FALSE(LoadReconnectLostDevices(again));
}

TEST_F(GlobalSettingsTest, AFailedSaveRaisesUnableToWrite)
{
    // A regular file named blocker takes the place of the folder in the path, so the save cannot
    // create CONFIG.INI.
    WriteBytes(m_dir.filePath(QStringLiteral("blocker")), "x");
    IniFile ini(m_dir.filePath(QStringLiteral("blocker/CONFIG.INI")));
    EXPECT_THROW(SavePropertiesConfig(ini, TPropertiesConfig()), EIniFileError);
}

TEST_F(GlobalSettingsTest, EachSaveIsOneWriteKeepingWhatAnotherInstanceWrote)
{
    ConfigWith("[Config]\r\nEmbedTrace=1\r\n");
    IniFile ini(ConfigIni());
    // Counts the writes to the config file, so each save can be shown to touch it only once.
    FileWriteCounter writes(ConfigIni());
    SavePropertiesConfig(ini, TPropertiesConfig());
    EXPECT_EQ(writes.Count(), 1);

    // Another instance changes the file before this one's next save.
    WriteBytes(ConfigIni(), ReadBytes(ConfigIni()) + "[Ports]\r\nCOM1=/dev/ttyUSB0\r\n");
    // ini was built before the [Ports] section was added, yet the save below must keep that
    // section, so it works from the file as it is now.
    const int before = writes.Count();
    TMonitorModeConfig monitorMode;
    monitorMode.MonitorModePath = QStringLiteral("/home/пользователь/mm/");
    SaveMonitorModeConfig(ini, monitorMode);
    EXPECT_EQ(writes.Count(), before + 1);

    // The first save wrote every properties key, defaults included, and the path keeps its
    // Cyrillic letters as UTF-8.
    EXPECT_EQ(ReadBytes(ConfigIni()),
              QByteArray("[Config]\r\nEmbedTrace=1\r\nDisplayLines=1000\r\nActionLines=10\r\nAlwaysCapture=0\r\n"
                         "UseASCIICtrlCodes=1\r\nDataBGColor=16777215\r\nTraceFGColor=0\r\n"
                         "TraceBGColor=16777215\r\nMonitorModePath=/home/\xd0\xbf\xd0\xbe\xd0\xbb\xd1\x8c\xd0\xb7"
                         "\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbb\xd1\x8c/mm/\r\nMonitorModePrefix=mm\r\n"
                         "MonitorModeInterval=60\r\nMonitorModeUseTime=1\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n"));
    EXPECT_EQ(LoadMonitorModeConfig(IniFile(ConfigIni())), monitorMode);
}

TEST_F(GlobalSettingsTest, PortsSectionFeedsThePortMapAndFollowsIt)
{
    // COMX has no port number and COM9 has no device, so neither enters the map.
    ConfigWith("[Ports]\r\ncom2=/dev/ttyUSB1\r\nCOM4=/dev/ttyACM0\r\nCOMX=/dev/null\r\nCOM9=\r\n");
    PortMap map;
    LoadPortMap(IniFile(ConfigIni()), map);
    EXPECT_EQ(map.configured(), (QMap<int, QString>{{2, QStringLiteral("/dev/ttyUSB1")},
                                                    {4, QStringLiteral("/dev/ttyACM0")}}));

    // Clearing port 4 removes it from the map before the save.
    map.setConfigured(4, QString());
    map.setConfigured(6, QStringLiteral("/dev/ttyUSB2"));
    IniFile ini(ConfigIni());
    SavePortMap(ini, map);
    // Entries that are no longer configured, COM4 and the empty COM9, are dropped; com2 keeps its
    // spelling, COMX is left as it was, and COM6 is appended.
    EXPECT_EQ(ReadBytes(ConfigIni()),
              QByteArray("[Ports]\r\ncom2=/dev/ttyUSB1\r\nCOMX=/dev/null\r\nCOM6=/dev/ttyUSB2\r\n"));
}
