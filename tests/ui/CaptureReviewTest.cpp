// Reviewing capture files in the real window (offscreen), the theme callers
// that change CurrentTheme, and files named on the command line.

#include "UiTestSupport.h"

#include "files/ASCIIFileReader.h"
#include "files/CaptureController.h"
#include "files/CaptureReview.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThemeFiles.h"
#include "ui/DataDisplay.h"
#include "ui/ProjectAndSettings.h"
#include "ui/StartFile.h"
#include "ui/TracePanel.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::CaughtMessages;
using test::FakeWindow;

// A program folder of its own with the themes Modem (OK, ERROR) and Errors
// (<Break>), and a window on fake ports bound to its settings files.
class ReviewTest : public testing::Test {
protected:
    // The program folder and writable override are set before the theme files are written and the
    // settings are installed, so both read this test's own folder; show comes last, once the
    // settings are in place.
    void SetUp() override
    {
        ProgramFolder::SetPath(dir.path());
        ProgramFolder::SetWritableOverride(true);
        test::WriteThemeFiles(dir.path(), {{"Modem", {"OK", "ERROR"}}, {"Errors", {"<Break>"}}});
        settings = &InstallProjectAndSettings(*w);
        w->show();
    }
    // The window is destroyed while the program folder still points at dir; only then are the path
    // and the override put back to unset for the next test.
    void TearDown() override
    {
        w.window.reset();
        ProgramFolder::SetPath(QString());
        ProgramFolder::SetWritableOverride(std::nullopt);
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A reference into the engine's state, so each check reads the live value.
    QString& CurrentTheme() { return w->Engine().State().CurrentTheme; }
    // The keyword texts the comms list holds, in entry order; comparing them with a theme's
    // keywords tells which theme is in force.
    QStringList KeywordTexts()
    {
        QStringList texts;
        for (const TKeyword& entry : w->lbxComms().Keywords().Entries())
            texts << entry.text;
        return texts;
    }
    // Runs "Review capture file ..." on path and waits for the lines.
    void ReviewByCommand(const QString& path)
    {
        // The chooser always returns path, so the command runs with no dialog.
        w->Review().ChooseFile = [path](const QString&, const QString&) { return path; };
        w->Actions().btnReviewCaptureFile->trigger();
        WaitForLoad();
    }
    // Loading runs while the event loop turns; the wait allows 20 s, and a timeout ends the test
    // through ASSERT.
    void WaitForLoad() { ASSERT_TRUE(QTest::qWaitFor([this] { return !w->lbxComms().Loading(); }, 20000)); }
    void PutTheme(const QString& theme)
    {
        // The ASSERT stops a case whose starting theme did not come into force, since its later
        // checks would mean nothing.
        w->ChooseTheme(theme);
        ASSERT_EQ(CurrentTheme(), theme);
    }

    QTemporaryDir dir;
    FakeWindow w;
    TProjectAndSettings* settings = nullptr;
};

// The capture is made through the program's own commands (open file, start, inject AT CR, stop);
// Highlight=Modem is then written to the companion so the review has a theme to apply.
TEST_F(ReviewTest, AFileTheProgramWroteShowsAsStoredWithItsTitlePanelsCaretAndTheme)
{
    const QString path = Path("session.cap");
    w->Capture().SetFileChooser([&](const QString&, const QString&) { return path; });
    w->Actions().btnOpenCaptureFile->trigger();
    w->Actions().btnStartCapture->trigger();
    w.dte->InjectBytes("AT\r");
    w->Actions().btnStop->trigger();
    IniFile(CaptureController::CompanionFileName(path)).WriteString("Config", "Highlight", "Modem");
    // Both files are read before the review, so the checks after it can show that reviewing wrote
    // neither.
    const QByteArray stored = test::ReadBytes(path);
    const QByteArray companion = test::ReadBytes(CaptureController::CompanionFileName(path));
    // Lines in the trace memo and the comms list beforehand show that the review clears both.
    w->Memo1().AddLine("old trace");
    w->lbxComms().AddLine("old line");

    ReviewByCommand(path);

    const QStringList lines = w->lbxComms().Lines();
    ASSERT_GE(lines.size(), 3);
    // An empty first line together with the join check means the stored file starts with CR LF and
    // that cutting at CR LF and joining again gives back its exact bytes.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines.join("\r\n").toLatin1(), stored);
    EXPECT_EQ(w->Memo1().Count(), 0);
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + path + "]");
    EXPECT_EQ(w->StatusPanel(1)->text(), "Review");
    EXPECT_EQ(w->StatusPanel(2)->text(), path);
    EXPECT_EQ(w->lbxComms().CaretPosition(), TextPosition{});
    EXPECT_EQ(w->lbxComms().TopLine(), 0);
    EXPECT_EQ(CurrentTheme(), "Modem");
    EXPECT_EQ(KeywordTexts(), QStringList({"OK", "ERROR"}));
    // Nothing is written: the file, its companion and the folder stay as they were.
    EXPECT_EQ(test::ReadBytes(path), stored);
    EXPECT_EQ(test::ReadBytes(CaptureController::CompanionFileName(path)), companion);
    EXPECT_FALSE(w->Engine().CaptureOn());
    // The reviewed file is the one the next dialog proposes and the next close lists.
    EXPECT_EQ(w->Capture().CaptureFile().FileName(), path);
}

// Traced cases: "\r\none\r\ntwo" gives "", "one", "two"; "one\r\n" gives only "one", with no empty
// last line; a lone CR or LF stays inside its line; each 8-bit byte becomes one Latin-1 character.
TEST_F(ReviewTest, LinesAreCutAtCrLfOnly)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"empty file", "", {}},
        {"no CR LF at all", "a\rb\nc", {"a\rb\nc"}},
        {"text after the last CR LF", "\r\none\r\ntwo", {"", "one", "two"}},
        {"ends in CR LF", "one\r\n", {"one"}},
        {"8-bit bytes", "\xb0\xe9", {QString::fromLatin1("\xb0\xe9")}},
    };
    // The same path is reused, and "before" is added each time, so every case shows the list
    // replaced rather than added to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("lines.cap");
        test::WriteBytes(path, c.bytes);
        w->lbxComms().AddLine("before");
        ReviewByCommand(path);
        EXPECT_EQ(w->lbxComms().Lines(), c.lines);
        EXPECT_EQ(w->windowTitle(), "Kestrava [" + path + "]");
        EXPECT_EQ(w->StatusPanel(1)->text(), "Review");
    }
}

// Starting from Errors: no companion or an empty Highlight keeps Errors, an existing theme
// replaces it, and a name missing from the theme files clears CurrentTheme and leaves no keywords.
TEST_F(ReviewTest, TheCompanionsThemeIsAppliedOnlyWhenItNamesOne)
{
    struct Case {
        const char* name;
        const char* companion; // nullptr: no companion file
        const char* before;
        const char* after;
    };
    const std::vector<Case> cases{
        {"no companion", nullptr, "Errors", "Errors"},
        {"empty Highlight", "[Config]\r\nHighlight=\r\n", "Errors", "Errors"},
        {"theme of the file", "[Config]\r\nHighlight=Modem\r\n", "Errors", "Modem"},
        {"deleted theme", "[Config]\r\nHighlight=Gone\r\n", "Errors", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("themed.cap");
        test::WriteBytes(path, "\r\nDTE: OK");
        // The path is reused, so the previous case's companion is removed before this case writes
        // its own.
        QFile::remove(CaptureController::CompanionFileName(path));
        if (c.companion)
            test::WriteBytes(CaptureController::CompanionFileName(path), c.companion);
        PutTheme(QString::fromLatin1(c.before));
        ReviewByCommand(path);
        EXPECT_EQ(CurrentTheme(), QString::fromLatin1(c.after));
        // Keywords are loaded exactly when a theme is in force, that is when after is not empty.
        EXPECT_EQ(w->lbxComms().Keywords().Count() > 0, *c.after != '\0');
    }
}

// Unlike the review command, a recent file leaves monitoring running, status panel 1 at "Capture
// off" and the theme as it was, even with a companion naming Modem.
TEST_F(ReviewTest, ARecentFileLoadsWithoutStoppingOrChangingTheTheme)
{
    const QString path = Path("recent.cap");
    test::WriteBytes(path, "\r\nDTE: Rx -> RING");
    test::WriteBytes(CaptureController::CompanionFileName(path), "[Config]\r\nHighlight=Modem\r\n");
    PutTheme("Errors");
    w->Actions().btnStartCapture->trigger();
    ASSERT_TRUE(w->Engine().Monitoring());
    w->SetRecentFiles({path});

    // The recent file's action is found by position in the File menu, two entries above
    // Properties, with path as the only recent file.
    w->FileMenu()->actions().at(w->FileMenu()->actions().indexOf(w->Actions().mniProperties) - 2)->trigger();
    WaitForLoad();

    EXPECT_EQ(w->lbxComms().Lines(), QStringList({"", "DTE: Rx -> RING"}));
    EXPECT_TRUE(w->Engine().Monitoring());
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture off");
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + path + "]");
    EXPECT_EQ(CurrentTheme(), "Errors");
    EXPECT_EQ(KeywordTexts(), QStringList({"<Break>"}));
}

// A second reader holding the file exclusively makes it unreadable; the review must clear the
// list, put the reason in status panel 2, raise no caught message, keep the old title and leave
// the bytes as they were.
TEST_F(ReviewTest, AFileThatCannotBeReadEndsSilentlyWithTheReasonInTheStatusBar)
{
    CaughtMessages messages;
    const QString path = Path("busy.cap");
    test::WriteBytes(path, "\r\nline");
    // Another instance is capturing into it.
    TASCIIFileReader other;
    other.SetFileName(path);
    other.SetShareMode(smExclusive);
    other.SetActive(true);
    ASSERT_TRUE(other.Active());
    w->lbxComms().AddLine("shown before");
    const QString title = w->windowTitle();

    ReviewByCommand(path);

    // The list is emptied even though the load fails, so the earlier line does not stay on show.
    EXPECT_EQ(w->lbxComms().Count(), 0);
    EXPECT_TRUE(w->StatusPanel(2)->text().startsWith("Cannot read " + path + ": "));
    EXPECT_EQ(messages.texts, QStringList());
    EXPECT_NE(w->windowTitle(), "Kestrava [" + path + "]");
    EXPECT_EQ(test::ReadBytes(path), "\r\nline");
}

// The first file is 6 MiB plus one CR LF in its middle (6291458 bytes), large enough that its load
// is still running when the second review starts; the ASSERT below checks that it is.
TEST_F(ReviewTest, AReviewStartedDuringAnotherLoadTakesItsPlace)
{
    const QString first = Path("first.cap");
    const QString second = Path("second.cap");
    test::WriteBytes(first, QByteArray(3 * 1024 * 1024, 'a') + "\r\n" + QByteArray(3 * 1024 * 1024, 'b'));
    test::WriteBytes(CaptureController::CompanionFileName(first), "[Config]\r\nHighlight=Errors\r\n");
    test::WriteBytes(second, "\r\nsecond");
    PutTheme("Modem");

    w->Review().ChooseFile = [&](const QString&, const QString&) { return first; };
    w->Actions().btnReviewCaptureFile->trigger();
    ASSERT_TRUE(w->lbxComms().Loading());
    // ReviewByCommand waits until Loading is false, which also covers the first load being
    // dropped.
    ReviewByCommand(second);

    EXPECT_EQ(w->lbxComms().Lines(), QStringList({"", "second"}));
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + second + "]");
    // Without a companion the second file leaves the theme alone; the first
    // file's theme never came into force.
    EXPECT_EQ(CurrentTheme(), "Modem");
}

// An empty choice, as from cancel, and a path that does not exist both leave the one line in
// place.
TEST_F(ReviewTest, CancelAndAMissingChoiceChangeNothing)
{
    w->lbxComms().AddLine("kept");
    for (const QString& choice : {QString(), Path("missing.cap")}) {
        w->Review().ChooseFile = [choice](const QString&, const QString&) { return choice; };
        w->Actions().btnReviewCaptureFile->trigger();
        EXPECT_EQ(w->lbxComms().Lines(), QStringList{"kept"});
    }
}

// Each caller clears CurrentTheme when its theme is not found.
TEST_F(ReviewTest, HighlightCommandAndProjectsPutTheThemeInForceOrClearIt)
{
    // The editor records the theme it is offered and returns answer: an empty answer keeps the
    // current theme, a known name puts it in force, and a name not in the theme files clears it.
    QString offered;
    QString answer;
    w->SetThemeEditor([&](QWidget*, const QString& current) {
        offered = current;
        return answer;
    });
    PutTheme("Modem");

    answer = "";
    w->Actions().mniHighlight->trigger();
    EXPECT_EQ(offered, "Modem");
    EXPECT_EQ(CurrentTheme(), "Modem");
    EXPECT_EQ(KeywordTexts(), QStringList({"OK", "ERROR"}));

    answer = "Errors";
    w->Actions().mniHighlight->trigger();
    EXPECT_EQ(CurrentTheme(), "Errors");
    EXPECT_EQ(KeywordTexts(), QStringList({"<Break>"}));

    answer = "Added but not saved";
    w->Actions().mniHighlight->trigger();
    EXPECT_EQ(CurrentTheme(), "");
    EXPECT_EQ(KeywordTexts(), QStringList());

    // Projects give the theme in [UI] Theme; the lookup is case-sensitive, so "modem" clears the
    // theme instead of choosing Modem.
    const QString project = Path("modem.ccf");
    test::WriteBytes(project, "[UI]\r\nTheme=Modem\r\n");
    settings->OpenProjectFile(project);
    EXPECT_EQ(CurrentTheme(), "Modem");
    EXPECT_EQ(KeywordTexts(), QStringList({"OK", "ERROR"}));

    test::WriteBytes(project, "[UI]\r\nTheme=modem\r\n");
    settings->OpenProjectFile(project);
    EXPECT_EQ(CurrentTheme(), "");
    EXPECT_EQ(KeywordTexts(), QStringList());
}

// Each pass writes CONFIG.INI with a stored theme and builds a new window: Modem comes into force
// with its one keyword, while Gone leaves CurrentTheme empty with no keywords.
TEST(ReviewAtStart, TheLastUsedThemeIsPutInForceWhenTheWindowIsShown)
{
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    test::WriteThemeFiles(dir.path(), {{"Modem", {"OK"}}});
    for (const auto& [stored, inForce] : {std::pair{"Modem", "Modem"}, std::pair{"Gone", ""}}) {
        test::WriteBytes(dir.filePath("CONFIG.INI"), QByteArray("[UI]\r\nTheme=") + stored + "\r\n");
        FakeWindow w;
        InstallProjectAndSettings(*w);
        w->show();
        EXPECT_EQ(w->Engine().State().CurrentTheme, inForce);
        EXPECT_EQ(w->lbxComms().Keywords().Count(), *inForce ? 1 : 0);
    }
    ProgramFolder::SetPath(QString());
}

// The error checks look only at how a message starts: "/" because it starts with the absolute
// path, "File /" for a missing file, and "Usage: " for two files or an unknown option; --demo
// combines with one file but not with an unknown option.
TEST(StartFileTest, ArgumentsAreTakenAsACaptureFileAProjectOrAnError)
{
    QTemporaryDir dir;
    for (const char* name : {"a.cap", "b.CCF", "c.txt"})
        test::WriteBytes(dir.filePath(name), "");
    // A folder whose name ends in .cap shows that an existing directory is not taken for a capture
    // file.
    QDir().mkdir(dir.filePath("folder.cap"));
    struct Case {
        QStringList arguments;
        StartFile::Kind kind;
        const char* error; // the start of the message; "" for none
        bool demo = false;
    };
    const std::vector<Case> cases{
        {{}, StartFile::None, ""},
        {{dir.filePath("a.cap")}, StartFile::Capture, ""},
        {{dir.filePath("b.CCF")}, StartFile::Project, ""},
        {{dir.filePath("c.txt")}, StartFile::None, "/"},
        {{dir.filePath("gone.cap")}, StartFile::None, "File /"},
        {{dir.filePath("folder.cap")}, StartFile::None, "/"},
        {{dir.filePath("a.cap"), dir.filePath("b.CCF")}, StartFile::None, "Usage: "},
        {{"--bogus"}, StartFile::None, "Usage: "},
        {{"--demo"}, StartFile::None, "", true},
        {{"--demo", dir.filePath("a.cap")}, StartFile::Capture, "", true},
        {{"--demo", "--bogus"}, StartFile::None, "Usage: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StartFile start = ParseStartFile(c.arguments);
        EXPECT_EQ(start.kind, c.kind);
        EXPECT_EQ(start.demo, c.demo);
        EXPECT_EQ(start.error.isEmpty(), *c.error == '\0');
        if (*c.error) {
            EXPECT_TRUE(start.error.startsWith(QString::fromLatin1(c.error))) << start.error.toStdString();
        }
    }
    // A relative name is reported as a full path under the current directory.
    EXPECT_EQ(ParseStartFile({"gone.cap"}).error, "File " + QDir::current().filePath("gone.cap") + " does not exist.");
}

// OpenStartFile acts once the window is up, so each step waits with qWaitFor: the capture must
// show its three lines, the project must set its title and the Errors theme, and a missing file
// must raise exactly one caught message.
TEST_F(ReviewTest, AFileNamedOnTheCommandLineIsReviewedOrOpenedOnceTheWindowIsUp)
{
    CaughtMessages messages;
    const QString capture = Path("start.cap");
    test::WriteBytes(capture, "\r\nDTE: Rx -> OK\r\nDCE: Rx -> AT");
    OpenStartFile(*w, *settings, ParseStartFile({capture}));
    // Both conditions are needed, so the wait ends only once all three lines are in and loading
    // has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lbxComms().Count() == 3 && !w->lbxComms().Loading(); }, 20000));
    EXPECT_EQ(w->lbxComms().Lines(), QStringList({"", "DTE: Rx -> OK", "DCE: Rx -> AT"}));
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + capture + "]");

    const QString project = Path("start.ccf");
    test::WriteBytes(project, "[UI]\r\nTheme=Errors\r\n");
    OpenStartFile(*w, *settings, ParseStartFile({project}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == "Quorvane [" + project + "]"; }, 5000));
    EXPECT_EQ(CurrentTheme(), "Errors");

    OpenStartFile(*w, *settings, ParseStartFile({Path("gone.cap")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.texts.isEmpty(); }, 5000));
    EXPECT_EQ(messages.texts, QStringList{"File " + Path("gone.cap") + " does not exist."});
}

} // namespace
} // namespace qv
