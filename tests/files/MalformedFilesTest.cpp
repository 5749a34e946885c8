// Settings files that once broke a reader (most of them found by the fuzz
// targets): every file under fixtures/files/malformed must load without an
// error, and a configuration loaded from it must survive a save and a load.

#include "engine/CaptureSettings.h"
#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "files/IniFile.h"
#include "files/ProjectFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace qv;
using namespace qv::test;

namespace {

const QString MalformedFolder = QStringLiteral("files/malformed");

QStringList MalformedFiles()
{
    return QDir(FixturePath(MalformedFolder, QString())).entryList(QDir::Files, QDir::Name);
}

struct LoadedConfiguration {
    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    QString theme;

    LoadedConfiguration(const IniFile& ini, ConfigurationFile kind)
    {
        theme = LoadConfiguration(ini, kind, TConfiguration{dte, dce, settings});
    }
};

void ExpectSamePort(const SerialPort& a, const SerialPort& b)
{
    EXPECT_EQ(a.PortNum(), b.PortNum());
    EXPECT_EQ(a.Baudrate(), b.Baudrate());
    EXPECT_EQ(a.Databits(), b.Databits());
    EXPECT_EQ(a.Stopbits(), b.Stopbits());
    EXPECT_EQ(a.Parity(), b.Parity());
    EXPECT_EQ(a.FlowControl(), b.FlowControl());
}

class MalformedFilesTest : public ::testing::Test {
protected:
    // A writable copy of a malformed fixture.
    QString CopyOf(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        WriteBytes(path, FixtureBytes(MalformedFolder, name));
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(MalformedFilesTest, EveryFileLoadsAndItsConfigurationSurvivesASave)
{
    const QStringList names = MalformedFiles();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = CopyOf(name);
        for (const ConfigurationFile kind : {ConfigurationFile::Project, ConfigurationFile::ConfigIni}) {
            IniFile ini(path, QStringLiteral("."));
            const LoadedConfiguration loaded(ini, kind);
            LoadPropertiesConfig(ini);
            LoadEmbedTrace(ini);
            PortMap ports;
            LoadPortMap(ini, ports);

            SaveConfiguration(ini, kind, loaded.dte, loaded.dce, loaded.settings, loaded.theme);
            const LoadedConfiguration again(IniFile(path, QStringLiteral(".")), kind);
            ExpectSamePort(again.dte, loaded.dte);
            ExpectSamePort(again.dce, loaded.dce);
            EXPECT_EQ(again.settings, loaded.settings);
            EXPECT_EQ(again.theme, loaded.theme);
        }
    }
}

// A time-out beyond a float's range once loaded as an infinite wait, which
// was saved as "inf" and read back as no time-out at all.
TEST_F(MalformedFilesTest, TimeOutBeyondAFloatTakesTheLongestWait)
{
    const QString path = CopyOf(QStringLiteral("timeout_beyond_float.ini"));
    IniFile ini(path, QStringLiteral("."));
    const LoadedConfiguration loaded(ini, ConfigurationFile::Project);
    EXPECT_EQ(loaded.settings.TimeOut, std::numeric_limits<float>::max());

    SaveConfiguration(ini, ConfigurationFile::Project, loaded.dte, loaded.dce, loaded.settings, loaded.theme);
    const LoadedConfiguration again(IniFile(path, QStringLiteral(".")), ConfigurationFile::Project);
    EXPECT_EQ(again.settings.TimeOut, std::numeric_limits<float>::max());
}

} // namespace
