/*
 * Checks that configurations are saved to project files and CONFIG.INI byte for byte as the
 * fixtures under files/project show, and that they load back. SampleConfiguration holds values
 * away from the defaults and writes them through SaveConfiguration. LoadTarget reads a file into
 * fresh ports and settings, and ExpectSamePort compares ports field by field. Further tests cover
 * defaults on empty files, the rules for hand-written values, the decimal separator, write failure
 * and two string helpers. Tests that set the program folder or the PortMap singleton reset them
 * before they end.
 */
#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectFile.h"
#include "files/ProjectSession.h"
#include "tests/support/FileWriteCounter.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// The qualified call reaches the shared helper; an unqualified one would call this overload again.
QString FixturePath(const char* name)
{
    return test::FixturePath(QStringLiteral("files/project"), QLatin1String(name));
}

QByteArray Fixture(const char* name)
{
    return FixtureBytes(QStringLiteral("files/project"), QLatin1String(name));
}

// The configuration of the fixtures new.ccf and new_config.ini: every key
// away from its default where it has room to be.
struct SampleConfiguration {
    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    QString theme = QStringLiteral("Modem AT");

    SampleConfiguration()
    {
        dte.SetPortNum(3);
        dte.SetBaudrate(br115200);
        dte.SetDatabits(db8);
        dte.SetStopbits(sb1);
        dte.SetParity(paNone);
        TVaFlowControl dteFlow;
        dteFlow.OutCtsFlow = true;
        dteFlow.ControlDtr = dtrEnabled;
        dteFlow.ControlRts = rtsHandshake;
        dte.SetFlowControl(dteFlow);

        dce.SetPortNum(4);
        dce.SetBaudrate(br9600);
        dce.SetDatabits(db7);
        dce.SetStopbits(sb2);
        dce.SetParity(paOdd);
        TVaFlowControl dceFlow;
        dceFlow.OutDsrFlow = true;
        dceFlow.XonXoffOut = true;
        dceFlow.XonXoffIn = true;
        dceFlow.ControlDtr = dtrHandshake;
        dceFlow.ControlRts = rtsToggle;
        dce.SetFlowControl(dceFlow);

        settings.AppendToFile = true;
        settings.Format = cfHex;
        settings.RelativeTimeStamp = true;
        settings.TraceActions = false;
        settings.DTEMode = pmSource;
        settings.DCEMode = pmPassive;
        settings.DTEAssertDTR = true;
        settings.DCEAssertRTS = true;
        settings.DTEStripNulls = true;
        settings.UseTimeOut = true;
        settings.Terminator = dtCRLF;
        settings.StripTerminator = false;
        // 0.1 is not exact as a float, so it is written with the digits the float holds.
        settings.TimeOut = 0.1f;
    }

    void Save(const QString& path, ConfigurationFile kind)
    {
        // A "." separator on every save, unless a test builds its own IniFile.
        IniFile ini(path, QStringLiteral("."));
        SaveConfiguration(ini, kind, dte, dce, settings, theme);
    }
};

// Ports and settings a configuration is loaded into.
struct LoadTarget {
    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    QString theme;

    QString Load(const QString& path, ConfigurationFile kind, const QString& separator = QStringLiteral("."))
    {
        const IniFile ini(path, separator);
        // The ports and settings are loaded through references, and the returned theme is also
        // kept.
        theme = LoadConfiguration(ini, kind, {dte, dce, settings});
        return theme;
    }
};

void ExpectSamePort(const SerialPort& actual, const SerialPort& expected)
{
    EXPECT_EQ(actual.PortNum(), expected.PortNum());
    EXPECT_EQ(actual.Baudrate(), expected.Baudrate());
    EXPECT_EQ(actual.Databits(), expected.Databits());
    EXPECT_EQ(actual.Stopbits(), expected.Stopbits());
    EXPECT_EQ(actual.Parity(), expected.Parity());
    EXPECT_EQ(actual.FlowControl(), expected.FlowControl());
}

class ProjectFileTest : public ::testing::Test {
protected:
    QString PathOf(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A project file of the given text.
    QString FileWith(const QByteArray& text)
    {
        // Every call writes the same file, so each one replaces the text of the one before.
        const QString path = PathOf("hand.ccf");
        WriteBytes(path, text);
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ProjectFileTest, NewProjectFileHasTheFixedKeyOrderAndNoStripTerminator)
{
    SampleConfiguration sample;
    sample.Save(PathOf("new.ccf"), ConfigurationFile::Project);
    // A byte comparison, so key order, line ends and the absent StripTerminator key all count.
    EXPECT_EQ(ReadBytes(PathOf("new.ccf")), Fixture("new.ccf"));
}

TEST_F(ProjectFileTest, NewConfigIniAddsStripTerminatorAndThePortsSection)
{
    // CONFIG.INI goes to the program folder, here the temporary directory. Port 5 is mapped so the
    // file gets a ports section.
    ProgramFolder::SetPath(m_dir.path());
    PortMap::instance().clearConfigured();
    PortMap::instance().setConfigured(5, QStringLiteral("/dev/ttyUSB0"));

    SampleConfiguration sample;
    QString projectName, theme = sample.theme;
    ProjectSession session(sample.dte, sample.dce, sample.settings, projectName, theme);
    // Counts writes to CONFIG.INI, so a file built up in several writes fails the test.
    FileWriteCounter writes(PathOf("CONFIG.INI"));
    session.SaveLastUsedConfiguration();

    // CONFIG.INI is written with the user's decimal separator, all of it at
    // once.
    QByteArray expected = Fixture("new_config.ini");
    // Only the separator is swapped. The fixture's digits after "0.1" stay, so the expected line
    // keeps the float's full digits.
    expected.replace("TimeOut=0.1", "TimeOut=0" + IniFile::SystemDecimalSeparator().toLocal8Bit() + "1");
    EXPECT_EQ(ReadBytes(PathOf("CONFIG.INI")), expected);
    EXPECT_EQ(writes.Count(), 1);
    PortMap::instance().clearConfigured();
    ProgramFolder::SetPath(QString());
}

TEST_F(ProjectFileTest, SavingIntoAnExistingFileKeepsEverythingElseInPlace)
{
    const QString path = PathOf("existing.ccf");
    ASSERT_TRUE(QFile::copy(FixturePath("existing.ccf"), path));
    // Adds owner write so the copy can be saved into whatever the fixture's permissions are.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);

    SampleConfiguration sample;
    FileWriteCounter writes(path);
    sample.Save(path, ConfigurationFile::Project);
    // The saved keys are changed where they stand and everything else in the file stays in place.
    EXPECT_EQ(ReadBytes(path), Fixture("existing_saved.ccf"));
    EXPECT_EQ(writes.Count(), 1);
}

TEST_F(ProjectFileTest, UserDefinedRateGoesRightAfterBaudAndLeavesWithIt)
{
    SampleConfiguration sample;
    // The user rate is set before brUser is chosen.
    sample.dte.SetUserBaudrate(921600);
    sample.dte.SetBaudrate(brUser);
    const QString path = PathOf("user.ccf");
    sample.Save(path, ConfigurationFile::Project);
    QByteArray expected = Fixture("new.ccf");
    // Listed rate 13 is replaced by Baud=0, and UserBaud follows right after it.
    expected.replace("[DTE]\r\nPort=3\r\nBaud=13\r\n", "[DTE]\r\nPort=3\r\nBaud=0\r\nUserBaud=921600\r\n");
    EXPECT_EQ(ReadBytes(path), expected);

    LoadTarget target;
    target.Load(path, ConfigurationFile::Project);
    EXPECT_EQ(target.dte.Baudrate(), brUser);
    EXPECT_EQ(target.dte.UserBaudrate(), 921600);

    // Back on a listed rate, the file is the one a listed rate always gave.
    sample.dte.SetBaudrate(br115200);
    sample.Save(path, ConfigurationFile::Project);
    EXPECT_EQ(ReadBytes(path), Fixture("new.ccf"));
}

TEST_F(ProjectFileTest, SaveThenOpenRestoresEveryKeyButStripTerminator)
{
    for (const ConfigurationFile kind : {ConfigurationFile::Project, ConfigurationFile::ConfigIni}) {
        for (const bool stripBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << "config.ini " << (kind == ConfigurationFile::ConfigIni)
                                            << ", strip before " << stripBefore);
            SampleConfiguration sample;
            // The saved value is the opposite of the one the target held, so the test can tell
            // whether the file set it.
            sample.settings.StripTerminator = !stripBefore;
            const QString path = PathOf("roundtrip.ini");
            QFile::remove(path);
            sample.Save(path, kind);

            LoadTarget target;
            target.settings.StripTerminator = stripBefore;
            // Neither file holds CaptureLineStates, so this value must survive the load.
            target.settings.CaptureLineStates = true;
            EXPECT_EQ(target.Load(path, kind), sample.theme);

            ExpectSamePort(target.dte, sample.dte);
            ExpectSamePort(target.dce, sample.dce);
            TCaptureSettings expected = sample.settings;
            // A project never holds the strip-terminator setting; neither
            // file holds CaptureLineStates.
            if (kind == ConfigurationFile::Project)
                expected.StripTerminator = stripBefore;
            expected.CaptureLineStates = true;
            EXPECT_EQ(target.settings, expected);
        }
    }
}

TEST_F(ProjectFileTest, EmptyFileGivesTheKeyDefaultsWithDceOnCom2InConfigIni)
{
    const QString path = FileWith(QByteArray());
    for (const ConfigurationFile kind : {ConfigurationFile::Project, ConfigurationFile::ConfigIni}) {
        const bool configIni = kind == ConfigurationFile::ConfigIni;
        SCOPED_TRACE(configIni ? "CONFIG.INI" : "project");
        LoadTarget target;
        // Values away from the defaults are set first, to show which ones the load overwrites.
        target.settings.StripTerminator = true;
        target.settings.TraceActions = true;
        target.dte.SetPortNum(7);
        target.dce.SetPortNum(8);
        EXPECT_EQ(target.Load(path, kind), QString());

        for (const SerialPort* port : {&target.dte, &target.dce}) {
            EXPECT_EQ(port->Baudrate(), br4800);
            EXPECT_EQ(port->Databits(), db8);
            EXPECT_EQ(port->Stopbits(), sb1);
            EXPECT_EQ(port->Parity(), paEven);
            EXPECT_EQ(port->FlowControl(), TVaFlowControl());
        }
        EXPECT_EQ(target.dte.PortNum(), 1);
        // An empty CONFIG.INI puts the DCE on port 2, while a project puts it on 1.
        EXPECT_EQ(target.dce.PortNum(), configIni ? 2 : 1);

        TCaptureSettings expected;
        // Every other setting returns to TCaptureSettings' defaults, including TraceActions set at
        // 830.
        expected.StripTerminator = configIni ? false : true; // project: unchanged
        EXPECT_EQ(target.settings, expected);
    }
}

TEST_F(ProjectFileTest, ValueRulesOfHandWrittenFiles)
{
    struct Case {
        const char* text;
        std::function<void(const LoadTarget&)> check;
    };
    // Negative and non-numeric time-outs give 0, and extra digits round to the nearest float,
    // 0.1f. Any nonzero integer, 2 or -1, reads as true.
    const Case cases[] = {
        {"[SourceMonitor]\r\nTimeOut=-2\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.settings.TimeOut, 0.0f); }},
        {"[SourceMonitor]\r\nTimeOut=1.5\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.settings.TimeOut, 1.5f); }},
        {"[SourceMonitor]\r\nTimeOut=0.100000001490116\r\n",
         [](const LoadTarget& t) { EXPECT_EQ(t.settings.TimeOut, 0.1f); }},
        {"[SourceMonitor]\r\nTimeOut=soon\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.settings.TimeOut, 0.0f); }},
        // "yes" is no integer: the key's default.
        {"[Capture]\r\nTraceActions=yes\r\n", [](const LoadTarget& t) { EXPECT_FALSE(t.settings.TraceActions); }},
        {"[Capture]\r\nTraceActions=2\r\n", [](const LoadTarget& t) { EXPECT_TRUE(t.settings.TraceActions); }},
        {"[DTE]\r\nOutCtsFlow=-1\r\n", [](const LoadTarget& t) { EXPECT_TRUE(t.dte.FlowControl().OutCtsFlow); }},
        {"[DTE]\r\nBaud=0x0D\r\nPort=0x10\r\n",
         [](const LoadTarget& t) {
             EXPECT_EQ(t.dte.Baudrate(), br115200);
             EXPECT_EQ(t.dte.PortNum(), 16);
         }},
        {"[dte]\r\nBAUD=13\r\n[sourcemonitor]\r\nterminator=4\r\n",
         [](const LoadTarget& t) {
             EXPECT_EQ(t.dte.Baudrate(), br115200);
             EXPECT_EQ(t.settings.Terminator, dtETX);
         }},
        // Values off their lists take the key's default.
        {"[DTE]\r\nBaud=20\r\nParity=7\r\nMode=-1\r\nControlRts=4\r\n[Capture]\r\nFormat=3\r\n",
         [](const LoadTarget& t) {
             EXPECT_EQ(t.dte.Baudrate(), br4800);
             EXPECT_EQ(t.dte.Parity(), paEven);
             EXPECT_EQ(t.settings.DTEMode, pmActive);
             EXPECT_EQ(t.dte.FlowControl().ControlRts, rtsDisabled);
             EXPECT_EQ(t.settings.Format, cfASCII);
         }},
        // "Baud" 0 is the user-defined rate of "UserBaud", or the default
        // when that is missing or no rate an adapter does.
        {"[DTE]\r\nBaud=0\r\nUserBaud=921600\r\n",
         [](const LoadTarget& t) {
             EXPECT_EQ(t.dte.Baudrate(), brUser);
             EXPECT_EQ(t.dte.EffectiveBaudrate(), 921600);
         }},
        {"[DTE]\r\nBaud=0\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.dte.Baudrate(), br4800); }},
        {"[DTE]\r\nBaud=0\r\nUserBaud=5000000\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.dte.Baudrate(), br4800); }},
        {"[DTE]\r\nBaud=0\r\nUserBaud=fast\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.dte.Baudrate(), br4800); }},
        {"[DTE]\r\nBaud=7\r\nUserBaud=921600\r\n", [](const LoadTarget& t) { EXPECT_EQ(t.dte.EffectiveBaudrate(), 9600); }},
        {"[ui]\r\ntheme=  Modem AT  \r\n", [](const LoadTarget& t) { EXPECT_EQ(t.theme, QStringLiteral("Modem AT")); }},
    };
    // A fresh target for each case, loaded as a project.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoadTarget target;
        target.Load(FileWith(c.text), ConfigurationFile::Project);
        c.check(target);
    }
}

TEST_F(ProjectFileTest, TimeOutSurvivesASaveWithTheUsersDecimalSeparator)
{
    const struct {
        const char* locale;
        QString separator;
        QByteArray line;
    } cases[] = {
        {"de_DE", QStringLiteral(","), "TimeOut=0,100000001490116\r\n"},
        // Not ASCII: the Arabic decimal separator U+066B.
        {"ar_SA, fa_IR", QStringLiteral("\u066b"), "TimeOut=0\xd9\xab" "100000001490116\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SampleConfiguration sample;
        const QString path = PathOf("separator.ccf");
        QFile::remove(path);
        // The separator is given to the IniFile, and the load at 928 uses the same one to read the
        // value back.
        IniFile ini(path, c.separator);
        SaveConfiguration(ini, ConfigurationFile::Project, sample.dte, sample.dce, sample.settings, sample.theme);
        EXPECT_TRUE(ReadBytes(path).contains(c.line)) << ReadBytes(path).toStdString();

        LoadTarget target;
        target.Load(path, ConfigurationFile::Project, c.separator);
        EXPECT_EQ(target.settings.TimeOut, 0.1f);
    }
}

// DsrSensitivity and TxContinueOnXoff are in neither file and are kept. OutCtsFlow is a file key
// and returns to its default false.
TEST_F(ProjectFileTest, LoadingKeepsTheFlowFlagsNoFileHolds)
{
    LoadTarget target;
    TVaFlowControl flow;
    flow.DsrSensitivity = true;
    flow.TxContinueOnXoff = true;
    flow.OutCtsFlow = true;
    target.dte.SetFlowControl(flow);
    target.Load(FileWith(QByteArray()), ConfigurationFile::Project);
    EXPECT_TRUE(target.dte.FlowControl().DsrSensitivity);
    EXPECT_TRUE(target.dte.FlowControl().TxContinueOnXoff);
    EXPECT_FALSE(target.dte.FlowControl().OutCtsFlow);
}

TEST_F(ProjectFileTest, AnUnwritableFileFailsWithUnableToWriteTo)
{
    // A regular file where the folder should be: fails for root too.
    WriteBytes(PathOf("blocker"), "x");
    // The folder part of this path is a regular file, so the file cannot be created.
    const QString path = PathOf("blocker") + QStringLiteral("/p.ccf");
    SampleConfiguration sample;
    try {
        sample.Save(path, ConfigurationFile::Project);
        // Reached only when no exception was thrown.
        FAIL() << "no error raised";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + path);
    }
}

TEST(ProjectWindowTitle, NamesTheProjectOrUntitled)
{
    // An empty path means untitled; otherwise the full path stands in the brackets.
    EXPECT_EQ(ProjectWindowTitle(QString()), QStringLiteral("Quorvane [untitled]"));
    EXPECT_EQ(ProjectWindowTitle(QStringLiteral("/home/u/modem.ccf")), QStringLiteral("Quorvane [/home/u/modem.ccf]"));
    EXPECT_EQ(InitialWindowTitle(), QStringLiteral("Kestrava [untitled]"));
}

TEST(EnsureTrailingSlash, AddsOneSlashToANonEmptyPath)
{
    // An empty path stays empty, a missing slash is added once, and an existing one, even a lone
    // root, is left as it is.
    EXPECT_EQ(EnsureTrailingSlash(QString()), QString());
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("/opt/q")), QStringLiteral("/opt/q/"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("/opt/q/")), QStringLiteral("/opt/q/"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}
