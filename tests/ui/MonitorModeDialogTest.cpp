// The "Open in monitor mode" dialog: its OK rule, what it shows and takes
// back, the browse button, and the command run from the window's File menu.

#include "UiTestSupport.h"

#include "files/CaptureController.h"
#include "files/MonitorMode.h"
#include "files/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "ui/MonitorModeDialog.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// The fixture redirects QSettings and the program folder into a temporary directory, fixes the
// locale, and creates an "out" folder that always exists. The destructor restores the system
// locale and clears the program folder.
class MonitorModeDialogTest : public ::testing::Test {
protected:
    MonitorModeDialogTest()
    {
        // User-scope settings, such as the saved dialog position, are written under the temporary
        // directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        ProgramFolder::SetPath(m_dir.path());
        // US English makes "60.0" parse and "1,5" fail, which the case table relies on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QDir(m_dir.path()).mkdir(QStringLiteral("out"));
    }
    ~MonitorModeDialogTest() override
    {
        QLocale::setDefault(QLocale::system());
        ProgramFolder::SetPath(QString());
    }

    QString Out() const { return m_dir.filePath(QStringLiteral("out")); }
    // Valid() is a default mode whose path is the existing out folder, so OK starts enabled.
    TMonitorMode Valid() const
    {
        TMonitorMode mode;
        mode.Path = Out();
        return mode;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MonitorModeDialogTest, OkIsEnabledExactlyWhenFolderNamingAndIntervalAreUsable)
{
    // A path that exists but is a file, not a folder.
    WriteBytes(m_dir.filePath(QStringLiteral("plain-file")), "x");
    // The rules in the table: the interval must parse in the current locale and lie above 0 and
    // below 70000. An empty prefix is only accepted with date-time naming. The folder must exist
    // and be a directory.
    const struct {
        QString folder;
        bool useTime;
        const char* prefix;
        const char* interval;
        bool enabled;
    } cases[] = {
        {Out(), true, "mm", "60.0", true},
        {Out(), true, "mm", "0.5", true},
        {Out(), true, "mm", "69999.9", true},
        {Out(), true, "mm", "70000", false},
        {Out(), true, "mm", "0", false},
        {Out(), true, "mm", "-1", false},
        {Out(), true, "mm", "abc", false},
        {Out(), true, "mm", "", false},
        {Out(), true, "mm", "1,5", false},
        {Out(), true, "", "60", true},
        {Out(), false, "", "60", false},
        {Out(), false, "log", "60", true},
        {Out() + QStringLiteral("/missing"), true, "mm", "60", false},
        {m_dir.filePath(QStringLiteral("plain-file")), true, "mm", "60", false},
        {QString(), true, "mm", "60", false},
    };
    TfrmMonitorMode dialog;
    dialog.LoadControls(Valid());
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.folder.toStdString() << "\" " << (c.useTime ? "time" : "prefix")
                                        << " \"" << c.prefix << "\" \"" << c.interval << '"');
        // The valid values are reloaded for each case, so no earlier case carries over.
        dialog.LoadControls(Valid());
        // Each field on its own re-runs the check; the last change decides.
        (c.useTime ? dialog.radDateTime : dialog.radUsePrefix)->setChecked(true);
        // The order is prefix, then folder, then interval, each re-running the check on its own.
        dialog.edtPrefix->setText(QLatin1String(c.prefix));
        dialog.edtDestFolder->setText(c.folder);
        dialog.edtInterval->setText(QLatin1String(c.interval));
        EXPECT_EQ(dialog.btnOK->isEnabled(), c.enabled);
    }
}

TEST_F(MonitorModeDialogTest, TheRadioChoiceAloneRerunsTheCheck)
{
    TMonitorMode mode = Valid();
    mode.UseTime = false;
    mode.Prefix.clear();
    TfrmMonitorMode dialog;
    dialog.LoadControls(mode);
    // Prefix naming with an empty prefix disables OK.
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(dialog.edtPrefix->isEnabled());
    // Only the radio button changes here; no field is edited.
    dialog.radDateTime->setChecked(true);
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.edtPrefix->isEnabled()) << "the prefix only counts with prefix names";
    dialog.radUsePrefix->setChecked(true);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
}

TEST_F(MonitorModeDialogTest, ShowsTheIntervalInTheUsersNotationAndTakesItBack)
{
    const struct {
        QLocale locale;
        double interval;
        const char* shown;
        const char* typed;
        double taken;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 60.0, "60.0", "0.5", 0.5},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.25, "0.25", "69999.9", 69999.9},
        {QLocale(QLocale::German, QLocale::Germany), 7.5, "7,5", "0,5", 0.5},
    };
    for (const auto& c : cases) {
        // The locale is set before the dialog is created, so the dialog formats and parses with
        // it.
        QLocale::setDefault(c.locale);
        TMonitorMode mode = Valid();
        mode.Interval = c.interval;
        mode.UseTime = false;
        mode.Prefix = QStringLiteral("log");
        TfrmMonitorMode dialog;
        dialog.LoadControls(mode);
        // 60.0 shows as "60.0", 0.25 as "0.25", and 7.5 under the German locale as "7,5".
        EXPECT_EQ(dialog.edtInterval->text(), QLatin1String(c.shown));
        EXPECT_TRUE(dialog.radUsePrefix->isChecked());
        EXPECT_EQ(dialog.edtPrefix->text(), QStringLiteral("log"));
        EXPECT_EQ(dialog.edtDestFolder->text(), Out());

        dialog.edtInterval->setText(QLatin1String(c.typed));
        // Date-time naming is chosen so that the prefix cannot affect the result.
        dialog.radDateTime->setChecked(true);
        ASSERT_TRUE(dialog.btnOK->isEnabled()) << c.typed;
        TMonitorMode taken;
        dialog.TakeValues(taken);
        // Exact equality holds because the typed text is parsed directly into the value.
        EXPECT_EQ(taken.Interval, c.taken);
        EXPECT_TRUE(taken.UseTime);
        EXPECT_EQ(taken.Path, Out());
    }
    // An interval of 0.5 gives 30000 ms, which is 60000 ms per unit of interval.
    EXPECT_EQ(RotationPeriodMs(0.5), 30000);
}

TEST_F(MonitorModeDialogTest, BrowseCreatesAMissingFolderOnlyWhenTheUserAgrees)
{
    // A missing folder two levels deep inside out.
    const QString missing = Out() + QStringLiteral("/night/shift");
    // An empty choice counts as cancel and leaves the text alone. A missing folder is created only
    // on agreement. The "existing" case still sees the folder as present, because the "agreed"
    // case created it earlier.
    const struct {
        const char* how;
        QString chosen;
        bool agree;
        QString text;       // the folder text afterwards
        bool created;       // the missing folder exists afterwards
    } cases[] = {
        {"cancelled", QString(), true, Out(), false},
        {"refused", missing, false, Out(), false},
        {"agreed", missing, true, missing + u'/', true},
        {"existing", m_dir.path(), false, m_dir.path() + u'/', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TfrmMonitorMode dialog;
        dialog.LoadControls(Valid());
        QString startedAt;
        // Replaces the folder dialog and records the folder it would have opened at.
        dialog.ChooseFolder = [&](QWidget*, const QString& typed) {
            startedAt = typed;
            return c.chosen;
        };
        int asked = 0;
        dialog.AskCreateFolder = [&](QWidget*, const QString&) {
            ++asked;
            return c.agree;
        };
        dialog.btnBrowseClick();
        EXPECT_EQ(startedAt, Out()) << "opens at the typed folder";
        EXPECT_EQ(dialog.edtDestFolder->text(), c.text);
        EXPECT_EQ(QFileInfo(missing).isDir(), c.created);
        // The question is asked only when the chosen folder does not exist.
        EXPECT_EQ(asked, c.chosen == missing ? 1 : 0);
        // OK follows whether the folder text names an existing directory.
        EXPECT_EQ(dialog.btnOK->isEnabled(), QFileInfo(dialog.edtDestFolder->text()).isDir());
    }
}

TEST_F(MonitorModeDialogTest, TheFileMenuCommandStoresTheValuesAndStartsMonitorMode)
{
    CaughtMessages messages;
    FakeWindow w;
    // The CONFIG.INI lines use CRLF endings. The prefix is "night", prefix naming is selected and
    // the interval is 7.5.
    WriteBytes(m_dir.filePath(QStringLiteral("CONFIG.INI")),
               "[Config]\r\nMonitorModePrefix=night\r\nMonitorModeUseTime=0\r\nMonitorModeInterval=7.5\r\n");
    w->Engine().WindowCreated();   // reads the monitor-mode keys

    // Cancel changes nothing.
    WhenModalShown<TfrmMonitorMode>([](TfrmMonitorMode& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open in monitor mode"));
        EXPECT_EQ(dialog.edtPrefix->text(), QStringLiteral("night"));
        EXPECT_EQ(dialog.edtInterval->text(), QStringLiteral("7.5"));
        EXPECT_TRUE(dialog.radUsePrefix->isChecked());
        // Cancel is the default button.
        EXPECT_TRUE(dialog.btnCancel->isDefault());
        // The dialog is moved before Cancel, so its position is saved even when cancelled, as the
        // settings check shows.
        dialog.move(30, 40);
        dialog.btnCancel->click();
    });
    w->Actions().mniMonitorMode->trigger();
    EXPECT_FALSE(w->MonitorMode().Running());
    EXPECT_TRUE(QSettings(QStringLiteral("Zebrik"), QStringLiteral("Quorvane"))
                    .contains(QStringLiteral("MonitorModeDlg/Position")));

    const QString out = Out();
    // out is captured by value for the callback.
    WhenModalShown<TfrmMonitorMode>([out](TfrmMonitorMode& dialog) {
        EXPECT_EQ(dialog.pos(), QPoint(30, 40)) << "reopens where it was";
        dialog.edtDestFolder->setText(out);
        dialog.edtInterval->setText(QStringLiteral("0.5"));
        dialog.btnOK->click();
    });
    w->Actions().mniMonitorMode->trigger();

    // Only the interval line changes, from 7.5 to 0.5. The path is appended as a new key in local
    // 8-bit encoding, and the prefix and UseTime lines stay.
    EXPECT_EQ(ReadBytes(m_dir.filePath(QStringLiteral("CONFIG.INI"))),
              "[Config]\r\nMonitorModePrefix=night\r\nMonitorModeUseTime=0\r\nMonitorModeInterval=0.5\r\n"
              "MonitorModePath=" + out.toLocal8Bit() + "\r\n");
    ASSERT_TRUE(w->MonitorMode().Running());
    EXPECT_EQ(w->MonitorMode().PeriodMs(), 30000);
    // The file name is the folder, the prefix and a five-digit counter starting at 00001.
    EXPECT_EQ(w->Capture().CaptureFile().FileName(), out + QStringLiteral("/night00001.cap"));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/night00001.cap")));

    // A folder that goes is told once in a message box.
    ASSERT_TRUE(QDir(out).removeRecursively());
    // The timer handler is called directly twice after the folder is removed.
    w->MonitorMode().tmrMonitorModeTimer();
    w->MonitorMode().tmrMonitorModeTimer();
    ASSERT_TRUE(WaitFor([&] { return !messages.texts.isEmpty(); }));
    // Any second message arriving through the event queue is delivered here before the count is
    // taken.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Monitor mode cannot write to the folder ")));

    // With nothing captured meanwhile, "Close capture file" still ends it.
    w->mniFileClick();
    EXPECT_TRUE(w->Actions().btnCloseCaptureFile->isEnabled());
    w->Actions().btnCloseCaptureFile->trigger();
    EXPECT_FALSE(w->MonitorMode().Running());
    w->mniFileClick();
    EXPECT_FALSE(w->Actions().btnCloseCaptureFile->isEnabled());
}
