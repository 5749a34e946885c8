/*
 * Exercises the project open and save commands with every outside effect replaced. The fixture
 * points the program folder at a temporary directory and collects presented messages into a list.
 * It also counts calls to the session's stop-monitoring and close-capture hooks. Both file
 * choosers share one stub that records the proposed path and returns m_answer, and an empty answer
 * leaves everything unchanged. Tests set m_projectName and m_answer, call a command, and then
 * check the recorded proposals, the counters, the messages and the files.
 */
#include "engine/FakeSerialPort.h"
#include "files/ProgramFolder.h"
#include "files/ProjectSession.h"
#include "ui/MessagePresenter.h"
#include "ui/ProjectCommands.h"

#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;

namespace {

class ProjectCommandsTest : public ::testing::Test {
protected:
    ProjectCommandsTest()
    {
        ProgramFolder::SetPath(m_dir.path());
        SetMessagePresenter([this](QWidget*, const QString& text) { m_messages << text; });
        m_session.Hooks().StopMonitoring = [this] { ++m_stops; };
        m_session.Hooks().CloseCaptureFile = [this] { ++m_captureCloses; };
        m_commands.ChooseOpenFile = [this](QWidget*, const QString& proposed) {
            m_proposed << proposed;
            return m_answer;
        };
        // Save uses the same stub, so both dialogs share one answer and one list of proposals.
        m_commands.ChooseSaveFile = m_commands.ChooseOpenFile;
    }
    // Resets the global program folder and message presenter so that neither keeps pointing at
    // this fixture after it is destroyed.
    ~ProjectCommandsTest() override
    {
        ProgramFolder::SetPath(QString());
        SetMessagePresenter({});
    }

    QString PathOf(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
    FakeSerialPort m_dte, m_dce;
    TCaptureSettings m_settings;
    QString m_projectName, m_theme;
    // This is built from the members above, so it must stay declared after them, because members
    // are built in declaration order. m_commands in turn needs m_session, so it comes after it.
    ProjectSession m_session{m_dte, m_dce, m_settings, m_projectName, m_theme};
    ProjectCommands m_commands{nullptr, m_session};
    QString m_answer;
    QStringList m_proposed, m_messages;
    int m_stops = 0, m_captureCloses = 0;
};

} // namespace

TEST_F(ProjectCommandsTest, DialogsCarryTheirTitlesFilterAndStartFolder)
{
    // An empty path makes the dialog start in the program folder, as the directory check below
    // shows.
    const auto open = MakeOpenProjectDialog(nullptr, QString());
    EXPECT_EQ(open->windowTitle(), QStringLiteral("Open comm port configuration"));
    EXPECT_EQ(open->nameFilters(), (QStringList{QStringLiteral("Comm configuration file (*.ccf)"),
                                                QStringLiteral("All files (*)")}));
    // On Linux many files have no extension; "*.*" would hide them.
    const QRegularExpression allFiles(QRegularExpression::wildcardToRegularExpression(QStringLiteral("*")));
    for (const char* name : {"modem.ccf", "modem", "CONFIG.INI"})
        EXPECT_TRUE(allFiles.match(QLatin1String(name)).hasMatch()) << name;
    EXPECT_EQ(open->defaultSuffix(), QStringLiteral("ccf"));
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->directory().absolutePath(), QDir(m_dir.path()).absolutePath());

    const auto save = MakeSaveProjectDialog(nullptr, PathOf("modem.ccf"));
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Save comm port configuration"));
    EXPECT_EQ(save->nameFilters(), open->nameFilters());
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("ccf"));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // Overwrite confirmation stays on for saving.
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST_F(ProjectCommandsTest, SaveOnAnUntitledProjectAsksForANameThenMakesItTheProject)
{
    // With an untitled project, the chooser is asked with an empty proposal and its answer becomes
    // the project name. This first save stops monitoring once.
    m_answer = PathOf("first.ccf");
    m_commands.mniSaveProjectClick();
    EXPECT_EQ(m_proposed, QStringList{QString()});
    EXPECT_EQ(m_projectName, m_answer);
    EXPECT_TRUE(QFile::exists(m_answer));
    EXPECT_EQ(m_stops, 1);

    // Named now: written again without a dialog and without stopping.
    m_commands.mniSaveProjectClick();
    EXPECT_EQ(m_proposed.size(), 1);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_captureCloses, 0);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProjectCommandsTest, ASaveThatCannotBeWrittenIsReported)
{
    // A plain file named blocker makes any path beneath it impossible to create, so both writes
    // below fail.
    QFile blocker(PathOf("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_projectName = PathOf("blocker") + QStringLiteral("/p.ccf");

    m_commands.mniSaveProjectClick();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Unable to write to ") + m_projectName});

    m_messages.clear();
    m_answer = PathOf("blocker") + QStringLiteral("/q.ccf");
    m_commands.btnSaveProjectAsClick();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Unable to write to ") + m_answer});
    // A failed Save As leaves the project name as it was.
    EXPECT_EQ(m_projectName, PathOf("blocker") + QStringLiteral("/p.ccf"));
}

TEST_F(ProjectCommandsTest, OpenStopsFirstAndCancelLeavesEverythingClosed)
{
    // m_answer is still empty here, so the chooser returns nothing. The capture file is closed and
    // monitoring is stopped before the chooser runs, while the project name and format keep their
    // values.
    m_projectName = PathOf("current.ccf");
    m_settings.Format = cfHex;
    m_commands.mniOpenProjectClick();
    EXPECT_EQ(m_proposed, QStringList{PathOf("current.ccf")});
    EXPECT_EQ(m_captureCloses, 1);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_projectName, PathOf("current.ccf"));
    EXPECT_EQ(m_settings.Format, cfHex);

    QFile file(PathOf("chosen.ccf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The test expects Format=2 in the Capture section to load as cfDecimal.
    file.write("[Capture]\r\nFormat=2\r\n");
    file.close();
    m_answer = PathOf("chosen.ccf");
    m_commands.mniOpenProjectClick();
    EXPECT_EQ(m_projectName, m_answer);
    EXPECT_EQ(m_settings.Format, cfDecimal);
}
