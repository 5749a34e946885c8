/*
 * Tests ProjectSession, which is built over two fake serial ports, a capture-settings struct and
 * two strings it writes the project name and theme back into. Its UI hooks are replaced with
 * lambdas that append a word to m_log, so each test can check which actions ran and in what order.
 * ProgramFolder and PortMap are process-wide, so the fixture points them at a temporary program
 * folder and clears them before and after every test. The cases cover naming, loading, saving,
 * save-as, new and open, and the last-used CONFIG.INI with its fallback to the user folder.
 */
#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectSession.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// A session over fake ports whose hooks record what they were asked to do.
class ProjectSessionTest : public ::testing::Test {
protected:
    // Only the "program" folder is created; "user" is left absent so tests can check that no user
    // copy was written.
    ProjectSessionTest()
    {
        ProgramFolder::SetPath(m_dir.filePath(QStringLiteral("program")));
        ProgramFolder::SetUserPath(m_dir.filePath(QStringLiteral("user")));
        QDir(m_dir.path()).mkdir(QStringLiteral("program"));
        // Configured ports from an earlier test would otherwise be written into CONFIG.INI, where
        // the test at 169 checks the [Ports] section.
        PortMap::instance().clearConfigured();

        ProjectHooks& hooks = m_session.Hooks();
        hooks.StopMonitoring = [this] { m_log << QStringLiteral("stop"); };
        hooks.CloseCaptureFile = [this] { m_log << QStringLiteral("close capture"); };
        hooks.ShowSendPanel = [this](bool show) { m_log << (show ? QStringLiteral("show send") : QStringLiteral("hide send")); };
        hooks.ShowDeviceParameters = [this] { m_log << QStringLiteral("device parameters"); };
        hooks.SetWindowTitle = [this](const QString& title) { m_log << QStringLiteral("title ") + title; };
        // Only "Modem AT" counts as found, so any other theme takes the not-found path, as "Gone"
        // does in the test at 79.
        hooks.LoadHighlightKeywords = [this](const QString& theme) {
            m_log << QStringLiteral("keywords ") + theme;
            return theme == QStringLiteral("Modem AT");
        };
        hooks.ApplyHighlighting = [this] { m_log << QStringLiteral("highlight"); };
    }

    ~ProjectSessionTest() override
    {
        // The writable override set by the test at 197 is undone here too, so later tests see the
        // folder's real writability.
        ProgramFolder::SetPath(QString());
        ProgramFolder::SetUserPath(QString());
        ProgramFolder::SetWritableOverride(std::nullopt);
        PortMap::instance().clearConfigured();
    }

    QString PathOf(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // The name is appended with no separator added, so these paths match only if Path() and
    // UserPath() end in one.
    QString ProgramFile(const char* name) const { return ProgramFolder::Path() + QLatin1String(name); }
    QString UserFile(const char* name) const { return ProgramFolder::UserPath() + QLatin1String(name); }

    QTemporaryDir m_dir;
    FakeSerialPort m_dte, m_dce;
    TCaptureSettings m_settings;
    QString m_projectName, m_theme;
    // Members are built in declaration order, so the ports, settings and strings exist before the
    // session binds to them; m_log comes later, but the hooks touch it only when called.
    ProjectSession m_session{m_dte, m_dce, m_settings, m_projectName, m_theme};
    QStringList m_log;
};

} // namespace

TEST_F(ProjectSessionTest, NamingAProjectStopsSetsTheTitleAndLoadsIt)
{
    const QString path = PathOf("modem.ccf");
    // The file uses CRLF line ends. Port=5 in [DTE] must reach the DTE port, and the theme goes
    // through the keyword hook before highlighting is applied.
    WriteBytes(path, "[DTE]\r\nPort=5\r\n[UI]\r\nTheme=Modem AT\r\n");
    m_session.SetProjectName(path);

    EXPECT_EQ(m_projectName, path);
    EXPECT_EQ(m_dte.PortNum(), 5);
    EXPECT_EQ(m_theme, QStringLiteral("Modem AT"));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("stop"), QStringLiteral("title Quorvane [") + path + u']',
                                  QStringLiteral("hide send"), QStringLiteral("keywords Modem AT"),
                                  QStringLiteral("highlight")}));
}

TEST_F(ProjectSessionTest, AThemeThatCannotBeFoundIsClearedAndTheNextSaveWritesItEmpty)
{
    const QString path = PathOf("lost.ccf");
    // "Gone" fails the hook's lookup, so the theme is cleared from "Before" to empty, yet
    // highlighting is still applied last.
    WriteBytes(path, "[UI]\r\nTheme=Gone\r\n");
    m_theme = QStringLiteral("Before");
    m_session.LoadSettings(path, ConfigurationFile::Project);
    EXPECT_EQ(m_theme, QString());
    EXPECT_TRUE(m_log.endsWith(QStringLiteral("highlight")));

    // The file already begins with [UI], and the rewritten file is expected to keep that section
    // first, with an empty Theme value.
    m_session.SaveSettings(path, ConfigurationFile::Project);
    EXPECT_TRUE(ReadBytes(path).startsWith("[UI]\r\nTheme=\r\n"));
}

TEST_F(ProjectSessionTest, NewConfigurationResetsTheCaptureSettingsThenKeepsWhatTheDialogChose)
{
    m_projectName = PathOf("old.ccf");
    m_dte.SetBaudrate(br57600);
    m_settings.DTEMode = pmSource;
    m_settings.StripTerminator = false;
    TCaptureSettings shownInDialog;
    // Overrides the fixture's hook for this test only. It snapshots the settings as the dialog
    // would see them, then makes the dialog's own changes.
    m_session.Hooks().ShowDeviceParameters = [&] {
        m_log << QStringLiteral("device parameters");
        shownInDialog = m_settings;
        m_dce.SetPortNum(9);
        m_settings.DCEMode = pmPassive;
        m_settings.Format = cfHex;
        m_settings.CaptureLineStates = true;
    };

    m_session.NewProject();

    EXPECT_EQ(m_projectName, QString());
    // Capture is closed and monitoring stopped twice before the untitled title is set and the
    // dialog opens.
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("close capture"), QStringLiteral("stop"), QStringLiteral("stop"),
                                  QStringLiteral("title Quorvane [untitled]"), QStringLiteral("device parameters"),
                                  QStringLiteral("hide send")}));
    // StripTerminator=false and DTEMode set above must already be back at the defaults when the
    // dialog runs.
    EXPECT_EQ(shownInDialog, TCaptureSettings()) << "the dialog opens on the defaults";
    TCaptureSettings chosen;
    chosen.DCEMode = pmPassive;
    chosen.Format = cfHex;
    chosen.CaptureLineStates = true;
    EXPECT_EQ(m_settings, chosen) << "the dialog's choices survive";
    EXPECT_EQ(m_dte.Baudrate(), br57600) << "line parameters are kept";
    EXPECT_EQ(m_dce.PortNum(), 9);
}

TEST_F(ProjectSessionTest, SaveOnAnUntitledProjectAsksForANameAndOnANamedOneWritesSilently)
{
    // An empty project name makes SaveProject return false without writing or calling any hook.
    EXPECT_FALSE(m_session.SaveProject());
    EXPECT_TRUE(m_log.isEmpty());

    m_projectName = PathOf("named.ccf");
    EXPECT_TRUE(m_session.SaveProject());
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u',').toStdString(); // nothing stopped or closed
    // The DTE port the fake reports by default is written as Port=1.
    EXPECT_TRUE(ReadBytes(m_projectName).startsWith("[DTE]\r\nPort=1\r\n"));
}

TEST_F(ProjectSessionTest, SaveAsWritesThenReloadsTheFileAsTheProject)
{
    m_settings.Terminator = dtLF;
    m_settings.StripTerminator = false;
    const QString path = PathOf("as.ccf");
    // Terminator and StripTerminator are set away from their defaults, so their survival proves
    // they were written and read back.
    m_session.SaveProjectAs(path);

    EXPECT_EQ(m_projectName, path);
    EXPECT_EQ(m_settings.Terminator, dtLF);
    EXPECT_FALSE(m_settings.StripTerminator);
    EXPECT_EQ(m_log.first(), QStringLiteral("stop"));
    EXPECT_TRUE(m_log.contains(QStringLiteral("title Quorvane [") + path + u']'));
}

TEST_F(ProjectSessionTest, AFailedSaveAsLeavesTheProjectAsItWas)
{
    WriteBytes(PathOf("blocker"), "x");
    m_projectName = PathOf("kept.ccf");
    // The parent "blocker" is a regular file, so the write fails; the exception must leave the
    // name unchanged and call no hook, so the write happens before anything is stopped.
    EXPECT_THROW(m_session.SaveProjectAs(PathOf("blocker") + QStringLiteral("/new.ccf")), EIniFileError);
    EXPECT_EQ(m_projectName, PathOf("kept.ccf"));
    EXPECT_TRUE(m_log.isEmpty());
}

TEST_F(ProjectSessionTest, OpenLoadsTheChosenFileAndMakesItTheProject)
{
    const QString path = PathOf("open.ccf");
    WriteBytes(path, "[DCE]\r\nMode=0\r\n");
    // PrepareOpenProject closes capture and stops monitoring, which are the first two log entries.
    m_session.PrepareOpenProject();
    m_session.OpenProject(path);
    EXPECT_EQ(m_projectName, path);
    // Mode=0 in [DCE] is read as pmDisabled.
    EXPECT_EQ(m_settings.DCEMode, pmDisabled);
    EXPECT_EQ(m_log.mid(0, 2), (QStringList{QStringLiteral("close capture"), QStringLiteral("stop")}));
}

TEST_F(ProjectSessionTest, LastUsedConfigurationLivesInTheProgramFolder)
{
    m_settings.StripTerminator = true;
    m_dce.SetPortNum(6);
    PortMap::instance().setConfigured(3, QStringLiteral("/dev/ttyACM0"));
    m_session.SaveLastUsedConfiguration();
    ASSERT_TRUE(QFile::exists(ProgramFile("CONFIG.INI")));
    EXPECT_FALSE(QFile::exists(UserFile("CONFIG.INI")));

    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    settings.StripTerminator = false;
    QString name, theme;
    // A second session over fresh objects reads the saved file: its StripTerminator goes from
    // false to true and its DCE port becomes 6.
    ProjectSession other(dte, dce, settings, name, theme);
    other.LoadLastUsedConfiguration();
    EXPECT_EQ(dce.PortNum(), 6);
    EXPECT_TRUE(settings.StripTerminator);
    // Configured port 3 is saved as COM3 in a [Ports] section at the end of the file.
    EXPECT_TRUE(ReadBytes(ProgramFile("CONFIG.INI")).endsWith("[Ports]\r\nCOM3=/dev/ttyACM0\r\n"));
}

TEST_F(ProjectSessionTest, LoadingTheLastUsedConfigurationWritesNothing)
{
    m_session.LoadLastUsedConfiguration();
    // With no CONFIG.INI anywhere, the DCE port is expected to be 2, and nothing is created in
    // either folder.
    EXPECT_EQ(m_dce.PortNum(), 2);
    EXPECT_FALSE(QFile::exists(ProgramFile("CONFIG.INI")));
    EXPECT_FALSE(QFile::exists(UserFile("CONFIG.INI")));
}

TEST_F(ProjectSessionTest, AnUnwritableProgramFolderSendsWritesToTheUserFolderSeededFromItsCopy)
{
    WriteBytes(ProgramFile("CONFIG.INI"), "[Config]\r\nDisplayLines=55\r\n[DCE]\r\nPort=7\r\n");
    // The program folder now counts as read-only, although its copy exists and stays readable.
    ProgramFolder::SetWritableOverride(false);

    // Reads come from the program's copy while the user has none.
    EXPECT_EQ(ProgramFolder::ConfigIniReadPath(), ProgramFile("CONFIG.INI"));
    m_session.LoadLastUsedConfiguration();
    EXPECT_EQ(m_dce.PortNum(), 7);
    EXPECT_FALSE(QFile::exists(UserFile("CONFIG.INI")));

    m_dce.SetPortNum(8);
    m_session.SaveLastUsedConfiguration();
    // Saving leaves the program copy byte for byte as it was. The user copy starts from the
    // program copy's keys, so DisplayLines=55 is carried over, and port 8 replaces 7.
    EXPECT_EQ(ReadBytes(ProgramFile("CONFIG.INI")), QByteArray("[Config]\r\nDisplayLines=55\r\n[DCE]\r\nPort=7\r\n"));
    const IniFile user(UserFile("CONFIG.INI"));
    EXPECT_EQ(user.ReadInteger(QStringLiteral("Config"), QStringLiteral("DisplayLines"), 0), 55);
    EXPECT_EQ(user.ReadInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 0), 8);

    // From now on the user's copy is the one read.
    EXPECT_EQ(ProgramFolder::ConfigIniReadPath(), UserFile("CONFIG.INI"));
    EXPECT_EQ(ProgramFolder::WritableFolder(), ProgramFolder::UserPath());
}
