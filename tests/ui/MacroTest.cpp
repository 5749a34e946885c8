// Macros: object paths that name each widget of the window for good, the
// tool-bar items and their enabling, and recording real input to the send
// panel and playing it back so the same bytes reach a device again.

#include "UiTestSupport.h"

#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "files/MacroFile.h"
#include "files/ProgramFolder.h"
#include "tests/support/PtyCable.h"
#include "tests/support/TestFiles.h"
#include "ui/DataDisplay.h"
#include "ui/MacroCommands.h"
#include "ui/ObjectPath.h"
#include "ui/SendPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// --- Object paths -------------------------------------------------------------

TEST(ObjectPathTest, NamesWidgetsByNameClassAndPlaceAndFindsThemAgain)
{
    // A parentless widget's object name is the first path element, and FindObjectPath resolves it
    // among the top-level widgets.
    QWidget top;
    top.setObjectName("dlgTop");
    auto* first = new QLineEdit(&top);
    // Two unnamed siblings of one class are told apart by their index: QLineEdit[0] and
    // QLineEdit[1].
    auto* second = new QLineEdit(&top);
    auto* named = new QLineEdit(&top);
    // In a name, '/', '[' and '%' are percent-escaped as %2F, %5B and %25 so they cannot be read
    // as a separator, an index or an escape. ']' is left as it is.
    named->setObjectName("a/b[1]%");
    auto* twinA = new QWidget(&top);
    twinA->setObjectName("twin");
    // Named siblings that share a name get indexes as well: twin[0] and twin[1].
    auto* twinB = new QWidget(&top);
    twinB->setObjectName("twin");
    // This is the only QLineEdit under twinB, so its path element has no index.
    auto* inner = new QLineEdit(twinB);
    auto* bar = new QToolBar(&top);
    bar->setObjectName("bar");
    QAction* send = bar->addAction("Send");
    send->setObjectName("btnSend");
    // An unnamed action adds a second tool button to the bar, beside btnSend's.
    bar->addAction("Unnamed");

    const struct {
        QWidget* widget;
        const char* path;
    } cases[] = {
        {&top, "dlgTop"},
        {first, "dlgTop/QLineEdit[0]"},
        {second, "dlgTop/QLineEdit[1]"},
        {named, "dlgTop/a%2Fb%5B1]%25"},
        {twinA, "dlgTop/twin[0]"},
        {inner, "dlgTop/twin[1]/QLineEdit"},
        {bar->widgetForAction(send), "dlgTop/bar/btnSend"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ObjectPath(c.widget), c.path);
        EXPECT_EQ(FindObjectPath(c.path), c.widget) << c.path;
    }
    // In turn these are: an index past the end, a non-numeric index, a negative index, an unknown
    // child, an unknown top-level widget, and a step below a leaf widget.
    for (const char* path : {"dlgTop/QLineEdit[2]", "dlgTop/QLineEdit[x]", "dlgTop/QLineEdit[-1]", "dlgTop/gone",
                             "noSuchWindow", "dlgTop/twin[1]/QLineEdit/deeper"})
        EXPECT_EQ(FindObjectPath(path), nullptr) << path;
}

// Whether input may go to the widget: everything but labels, separators and
// the line-state lamps.
bool TakesInput(const QWidget* widget)
{
    // The classes are matched by name strings through inherits(), which needs no header for those
    // classes.
    return !qobject_cast<const QLabel*>(widget) && !widget->inherits("QToolBarSeparator")
        && !widget->inherits("qv::TLed");
}

TEST(ObjectPathTest, EveryWidgetOfTheWindowHasAPathOfItsOwnThatNeedsNoPlace)
{
    FakeWindow w;
    w->show();
    // The send panel is shown so that its widgets are among the children checked.
    w->ShowSendPanel(true);
    const QList<QWidget*> widgets = w->findChildren<QWidget*>();
    // Ensures the window has been populated, so the loop below checks many widgets and does not
    // pass on an empty list.
    ASSERT_GT(widgets.size(), 50);
    QSet<QString> paths;
    for (QWidget* widget : widgets) {
        const QString path = ObjectPath(widget);
        // Each path must resolve back to its own widget and occur only once across the window.
        EXPECT_EQ(FindObjectPath(path), widget) << path.toStdString();
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths << path;
        // A place among siblings changes as widgets are added: input goes by
        // names only.
        if (TakesInput(widget)) {
            EXPECT_FALSE(path.contains(u'[')) << path.toStdString();
        }
    }
    EXPECT_EQ(ObjectPath(w->SendPanel().edtString()), "frmMain/dpSendString/SendStringPanel/edtString");
    EXPECT_EQ(ObjectPath(w->SpeedBar()->widgetForAction(w->Actions().btnPlayMacro)), "frmMain/SpeedBar/btnPlayMacro");
}

// --- The macro commands ---------------------------------------------------------

// The macro commands of a window with their dialogs answered by the test,
// in a program folder of its own.
struct MacroHarness {
    QTemporaryDir dir;
    // dialogs gets one "folder|existing" or "folder|new" entry per file-chooser call, and
    // questions gets each confirmation text.
    QStringList dialogs;
    QStringList questions;
    // What the chooser returns; an empty string acts as a cancelled dialog.
    QString answer;
    bool yes = false;
    TfrmMain* window = nullptr;
    TMacroCommands* commands = nullptr;

    MacroHarness()
    {
        // Redirects the program folder to the temporary directory and forces it writable, so the
        // "Macro" folder is made there. The destructor resets both so later tests see the
        // defaults.
        ProgramFolder::SetPath(dir.path());
        ProgramFolder::SetWritableOverride(true);
    }
    ~MacroHarness()
    {
        ProgramFolder::SetPath(QString());
        ProgramFolder::SetWritableOverride(std::nullopt);
    }
    void Install(TfrmMain& target)
    {
        window = &target;
        // Replacing ChooseFile and Confirm makes the commands take the test's answers instead of
        // opening real dialogs.
        commands = &InstallMacroCommands(target);
        commands->ChooseFile = [this](QWidget*, const QString& folder, bool mustExist) {
            dialogs << QStringLiteral("%1|%2").arg(folder, mustExist ? "existing" : "new");
            return answer;
        };
        commands->Confirm = [this](QWidget*, const QString& question) {
            questions << question;
            return yes;
        };
    }
    const TMainActions& Actions() const { return window->Actions(); }
    // "on"/"off" for Open, New, Record, Stop, Play, then the label.
    QString Items() const
    {
        // Produces, for example, "on|on|off|off|off| Macro : none " when no macro is current.
        const TMainActions& a = Actions();
        QStringList items;
        for (QAction* action : {a.btnOpenMacro, a.btnNewMacro, a.btnRecordMacro, a.btnStopMacroRecording, a.btnPlayMacro})
            items << (action->isEnabled() ? "on" : "off");
        // The label is found by its object name on the SpeedBar.
        items << window->SpeedBar()->findChild<QLabel*>("lblMacro")->text();
        return items.join(u'|');
    }
    // The trailing '/' matches the folder exactly as the chooser is handed it.
    QString MacroFolder() const { return dir.filePath("Macro") + "/"; }
    // Makes file the current macro through "Open Macro".
    void Open(const QString& file)
    {
        answer = file;
        Actions().btnOpenMacro->trigger();
    }
};

class MacroCommandsTest : public ::testing::Test {
protected:
    // m is declared before w, so the program folder is set before the window is built and restored
    // only after the window is destroyed.
    MacroCommandsTest() { m.Install(*w); }

    MacroHarness m;
    FakeWindow w;
    CaughtMessages m_messages;
};

TEST_F(MacroCommandsTest, OpenMakesAnExistingFileCurrentInTheMacroFolder)
{
    // With no macro, only Open and New are enabled.
    EXPECT_EQ(m.Items(), "on|on|off|off|off| Macro : none ");
    const QString file = m.dir.filePath("kept.mac");
    WriteBytes(file, FormatMacro({}));
    m.Open(file);
    // Open asks for an existing file, starting in the macro folder.
    EXPECT_EQ(m.dialogs, QStringList{m.MacroFolder() + "|existing"});
    EXPECT_TRUE(QDir(m.MacroFolder()).exists()) << "the folder is made when a file is chosen";
    // An existing current file enables Record and Play; Stop stays off until recording starts.
    EXPECT_EQ(m.Items(), "on|on|on|off|on| Macro : " + file + " ");

    // Cancel keeps the current file; once it is gone there is nothing to
    // record onto or play.
    QFile::remove(file);
    // The empty answer is a cancel. The old name stays in the label, but since the file is gone,
    // Record and Play go off.
    m.Open(QString());
    EXPECT_EQ(m.Items(), "on|on|off|off|off| Macro : " + file + " ");
}

TEST_F(MacroCommandsTest, NewOnAnExistingNameAsksNothingUntilRecordAndNoKeepsEverything)
{
    const QString file = m.dir.filePath("old.mac");
    WriteBytes(file, "precious");
    m.answer = file;
    // Choosing an existing name through New asks no question yet; the overwrite question waits for
    // Record.
    m.Actions().btnNewMacro->trigger();
    EXPECT_EQ(m.dialogs, QStringList{m.MacroFolder() + "|new"});
    EXPECT_TRUE(m.questions.isEmpty());
    EXPECT_EQ(m.Items(), "on|on|on|off|off| Macro : " + file + " ");

    m.Actions().btnRecordMacro->trigger();
    // Answering no leaves the recorder idle and the old bytes untouched.
    EXPECT_EQ(m.questions, QStringList{"Overwrite existing file?"});
    EXPECT_EQ(m.Items(), "on|on|on|off|off| Macro : " + file + " ");
    EXPECT_FALSE(m.commands->Recorder().Recording());
    EXPECT_EQ(ReadBytes(file), "precious");

    m.yes = true;
    m.Actions().btnRecordMacro->trigger();
    EXPECT_TRUE(m.commands->Recorder().Recording());
    // While recording, only Stop is enabled, so no other macro command can start.
    EXPECT_EQ(m.Items(), "off|off|off|on|off| Macro : " + file + " ");
    m.Actions().btnStopMacroRecording->trigger();
    EXPECT_FALSE(m.commands->Recorder().Recording());
    EXPECT_FALSE(m.commands->RecordingFlag());
    EXPECT_EQ(m.Items(), "on|on|on|off|on| Macro : " + file + " ");
    // A recording with no events is stored as FormatMacro of an empty list.
    EXPECT_EQ(ReadBytes(file), FormatMacro({})) << "stopping stores the recording";
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();
}

TEST_F(MacroCommandsTest, PlayingADeletedFileShowsNothingAndChangesNothing)
{
    const QString file = m.dir.filePath("gone.mac");
    WriteBytes(file, FormatMacro({}));
    m.Open(file);
    // The file disappears after it was opened, so Play finds nothing to load.
    QFile::remove(file);
    const QString before = m.Items();
    m.Actions().btnPlayMacro->trigger();
    EXPECT_EQ(m.Items(), before);
    EXPECT_FALSE(m.commands->Recorder().Playing());
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();
}

TEST_F(MacroCommandsTest, ARecordingThatCouldNotBeStoredIsRefusedAtTheStart)
{
    // A "folder" that is a plain file takes no file.
    WriteBytes(m.dir.filePath("plain"), "x");
    // A path below a plain file cannot be created. Record reports "Unable to write to" the path
    // and leaves the state as it was.
    const QString file = m.dir.filePath("plain") + "/m.mac";
    m.answer = file;
    m.Actions().btnNewMacro->trigger();
    m.Actions().btnRecordMacro->trigger();
    EXPECT_EQ(m_messages.texts, QStringList{"Unable to write to " + file});
    EXPECT_FALSE(m.commands->Recorder().Recording());
    EXPECT_FALSE(m.commands->RecordingFlag());
    EXPECT_EQ(m.Items(), "on|on|on|off|off| Macro : " + file + " ");
}

TEST_F(MacroCommandsTest, ARecordingStillRunningWhenTheWindowGoesIsStored)
{
    const QString file = m.dir.filePath("kept.mac");
    m.answer = file;
    m.Actions().btnNewMacro->trigger();
    m.Actions().btnRecordMacro->trigger();
    w->show();
    // One key click is a press and a release, hence the two events expected.
    QTest::keyClick(w->AnnotationMemo().viewport(), Qt::Key_A);
    // Destroying the window ends the recording, and the file must hold the events by then.
    w.window.reset();
    const std::vector<MacroEvent> events = LoadMacroFile(file);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].key, Qt::Key_A);
}

TEST_F(MacroCommandsTest, PlaybackGoesOnInsideAModalDialogThatAnEventOpened)
{
    // Ctrl+D opens the device parameters modally; a click on its "Cancel",
    // played while the dialog's own loop runs, closes it again.
    const QString file = m.dir.filePath("dialog.mac");
    // Each line is a delay in milliseconds, a kind, a target path, and then key or mouse data. The
    // trailer "end 3" gives the event count.
    WriteBytes(file, "Quorvane macro 1\n"
                     "0 key-press \"frmMain/dpData/lbxComms\" 0x44 ctrl \"\"\n"
                     "300 mouse-press \"frmMain/frmDeviceParameters/tbDeviceParameters/mniCancel\" 5 5 left left none\n"
                     "20 mouse-release \"frmMain/frmDeviceParameters/tbDeviceParameters/mniCancel\" 5 5 left none none\n"
                     "end 3\n");
    m.Open(file);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    // The dialog comes and goes inside one turn of the test's loop: a timer,
    // which runs in the dialog's loop too, watches for it.
    // A dialog left open fails the test instead of hanging it.
    bool dialogSeen = false;
    bool leftOpen = false;
    QElapsedTimer open;
    // Polls every 10 ms. The timer also fires inside the dialog's own loop, where the test's
    // WaitFor cannot run.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal->objectName() != "frmDeviceParameters")
            return;
        // The clock starts the first time the dialog is seen. After 10 s the dialog is rejected
        // and leftOpen is set.
        if (!dialogSeen)
            open.start();
        dialogSeen = true;
        if (open.elapsed() > 10000) {
            leftOpen = true;
            modal->reject();
        }
    });
    watch.start(10);
    m.Actions().btnPlayMacro->trigger();
    // Playback has to get past the modal dialog for Playing to turn false within 20 s.
    ASSERT_TRUE(WaitFor([this] { return !m.commands->Recorder().Playing(); }, 20000));
    EXPECT_TRUE(dialogSeen);
    EXPECT_FALSE(leftOpen);
    // The played "Cancel" must have closed the dialog, leaving no modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m.Items(), "on|on|on|off|on| Macro : " + file + " ");
}

// --- Recording and playing back real input -------------------------------------

const QString EditPath = QStringLiteral("frmMain/dpSendString/SendStringPanel/edtString");
const QString SendPath = QStringLiteral("frmMain/dpSendString/SendStringPanel/SendStringBar/btnSend");

// A window on two pseudo-terminal cables with the DTE side a source and the
// send panel up.
class MacroPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dteCable.ok() && m_dceCable.ok());
        // Ports 1 and 2 are mapped to the pseudo-terminal slave paths, so the two DevicePorts open
        // the cables. TearDown destroys the window before clearing the mapping.
        PortMap::instance().setOverride(1, m_dteCable.slavePath);
        PortMap::instance().setOverride(2, m_dceCable.slavePath);
        m_window = std::make_unique<TfrmMain>(std::make_unique<DevicePort>(), std::make_unique<DevicePort>());
        m.Install(*m_window);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The DTE side is a source and the DCE side passive. A CR terminator means sent text gets
        // "\r" appended, hence the "ATZ\r" reads.
        m_window->Engine().CaptureSettings().DTEMode = pmSource;
        m_window->Engine().CaptureSettings().DCEMode = pmPassive;
        m_window->Engine().CaptureSettings().Terminator = dtCR;
        // The menu's aboutToShow is emitted by hand before mniSendString is triggered, as if the
        // menu had been opened.
        emit m_window->OptionsMenu()->aboutToShow();
        m_window->Actions().mniSendString->trigger();
        ASSERT_TRUE(m_window->Engine().DTEComms().Active());
    }
    void TearDown() override
    {
        m_window.reset();
        PortMap::instance().clearOverrides();
    }

    void Click(QToolBar* bar, QAction* action)
    {
        // A real mouse click on the action's tool button goes through the widget, where the
        // recorder sees it; trigger() would bypass it.
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }
    // Plays the current macro; false when it did not finish in time.
    bool PlayAndWait()
    {
        m.Actions().btnPlayMacro->trigger();
        return WaitFor([this] { return !m.commands->Recorder().Playing(); }, 20000);
    }
    QString LastLine() const { return m_window->lbxComms().LastLine(); }

    MacroHarness m;
    // The cables are declared after m and before the window, so the window, declared last, is
    // destroyed first.
    PtyCable m_dteCable, m_dceCable;
    std::unique_ptr<TfrmMain> m_window;
    CaughtMessages m_messages;
};

TEST_F(MacroPlaybackTest, TypingAndSendRecordedAndPlayedBackSendTheSameBytesAgain)
{
    const QString file = m.dir.filePath("atz.mac");
    m.answer = file;
    m.Actions().btnNewMacro->trigger();
    Click(m_window->SpeedBar(), m.Actions().btnRecordMacro);
    ASSERT_TRUE(m.commands->Recorder().Recording());

    TSendPanel& panel = m_window->SendPanel();
    // keyClicks sends a press and a release for each of the three characters.
    QTest::keyClicks(panel.edtString(), "ATZ");
    // A key the field leaves to its parents.
    QTest::keyClick(panel.edtString(), Qt::Key_F5);
    Click(panel.findChild<QToolBar*>(), panel.btnSend());
    // The cable returns the three typed bytes plus the CR terminator.
    EXPECT_EQ(m_dteCable.Read(4), QByteArray("ATZ\r"));
    Click(m_window->SpeedBar(), m.Actions().btnStopMacroRecording);
    ASSERT_FALSE(m.commands->Recorder().Recording());

    // Each key and click once, to the widget that took it; not the copies
    // handed on to its parents, nor the click that stopped the recording.
    QStringList recorded;
    for (const MacroEvent& e : LoadMacroFile(file))
        recorded << QStringLiteral("%1 %2 %3").arg(int(e.kind)).arg(e.target, e.text);
    const auto event = [](MacroEventKind kind, const QString& target, const char* text) {
        return QStringLiteral("%1 %2 %3").arg(int(kind)).arg(target, text);
    };
    EXPECT_EQ(recorded, QStringList({event(MacroEventKind::KeyPress, EditPath, "A"),
                                     event(MacroEventKind::KeyRelease, EditPath, "A"),
                                     event(MacroEventKind::KeyPress, EditPath, "T"),
                                     event(MacroEventKind::KeyRelease, EditPath, "T"),
                                     event(MacroEventKind::KeyPress, EditPath, "Z"),
                                     event(MacroEventKind::KeyRelease, EditPath, "Z"),
                                     event(MacroEventKind::KeyPress, EditPath, ""),
                                     event(MacroEventKind::KeyRelease, EditPath, ""),
                                     event(MacroEventKind::MousePress, SendPath, ""),
                                     event(MacroEventKind::MouseRelease, SendPath, "")}));
    EXPECT_TRUE(panel.edtString()->text().isEmpty()) << "cleared on send";

    ASSERT_TRUE(PlayAndWait());
    // Playing the macro sends the same four bytes over the cable again.
    EXPECT_EQ(m_dteCable.Read(4), QByteArray("ATZ\r"));
    EXPECT_TRUE(LastLine().contains("DTE: Tx -> ATZ")) << LastLine().toStdString();
    EXPECT_EQ(m.Items(), "on|on|on|off|on| Macro : " + file + " ") << "playback ends in the idle state";
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();
}

TEST_F(MacroPlaybackTest, AKeyTakenByAShortcutIsRecordedAndRunsTheShortcutAgain)
{
    const QString file = m.dir.filePath("stop.mac");
    m.answer = file;
    m.Actions().btnNewMacro->trigger();
    Click(m_window->SpeedBar(), m.Actions().btnRecordMacro);
    QLineEdit* edit = m_window->SendPanel().edtString();
    m_window->activateWindow();
    edit->setFocus();
    // The shortcut takes Ctrl+Q, yet the recording must still name the focused field as its
    // target.
    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_FALSE(m_window->Engine().Monitoring()) << "Ctrl+Q is the shortcut of Sto&p";
    Click(m_window->SpeedBar(), m.Actions().btnStopMacroRecording);

    // Ctrl goes down first, as a key of its own.
    const std::vector<MacroEvent> events = LoadMacroFile(file);
    // The search looks for the Q press, since the Ctrl press comes earlier in the file.
    const auto q = std::find_if(events.begin(), events.end(), [](const MacroEvent& e) {
        return e.kind == MacroEventKind::KeyPress && e.key == Qt::Key_Q;
    });
    ASSERT_NE(q, events.end());
    EXPECT_EQ(q->modifiers, Qt::ControlModifier);
    EXPECT_EQ(q->target, EditPath);

    // Monitoring is restarted first, so the replayed Ctrl+Q has something to stop.
    m_window->Actions().mniSendString->trigger();
    ASSERT_TRUE(m_window->Engine().Monitoring());
    ASSERT_TRUE(PlayAndWait());
    EXPECT_FALSE(m_window->Engine().Monitoring());
}

TEST_F(MacroPlaybackTest, ADamagedFilePlaysNothingAndSaysWhy)
{
    const QString file = m.dir.filePath("cut.mac");
    // The file is to hold an Enter press and its release, each with the text "\r".
    std::vector<MacroEvent> events(2);
    events[0].kind = MacroEventKind::KeyPress;
    events[0].target = EditPath;
    events[0].key = Qt::Key_Return;
    events[0].text = "\r";
    events[1] = events[0];
    events[1].kind = MacroEventKind::KeyRelease;
    // With "ATZ" already in the field, a played Enter would send it, and the checks below would
    // see those bytes.
    m_window->SendPanel().edtString()->setText("ATZ");
    // The file lost its last line: the Enter that would send would be played
    // alone if the file were played as far as it goes.
    QByteArray text = FormatMacro(events);
    // Chops the size of "end 2\r\n" off the end, the trailer naming the two events.
    text.chop(QByteArray("end 2\r\n").size());
    WriteBytes(file, text);
    m.Open(file);
    const QString before = m.Items();

    m.Actions().btnPlayMacro->trigger();
    EXPECT_FALSE(m.commands->Recorder().Playing());
    // Exactly one message is expected, naming the file as damaged.
    ASSERT_EQ(m_messages.texts.size(), 1);
    EXPECT_TRUE(m_messages.texts[0].startsWith("The macro file " + file + " is damaged"))
        << m_messages.texts[0].toStdString();
    EXPECT_EQ(m.Items(), before);
    QTest::qWait(200);
    // After 200 ms, no byte has reached the cable and the field still holds "ATZ", so nothing from
    // the file was played.
    EXPECT_EQ(m_dteCable.Read(1, 200), QByteArray());
    EXPECT_EQ(m_window->SendPanel().edtString()->text(), "ATZ");
}

TEST_F(MacroPlaybackTest, PlaybackKeepsTheRecordedDelaysAndRunsShortcuts)
{
    // Typed by hand: "AT", a key for a widget that is not there (skipped),
    // Enter after a pause, then the shortcut of "Sto&p" (Ctrl+Q), which
    // takes the key before the field sees it.
    const QString file = m.dir.filePath("stop.mac");
    // The "X" press targets a path FindObjectPath cannot resolve, so it is skipped. The 400 before
    // the Enter press is the pause that the elapsed time must cover.
    WriteBytes(file, "Quorvane macro 1\n"
                     "0 key-press \"" + EditPath.toLatin1() + "\" 0x41 shift \"A\"\n"
                     "0 key-press \"" + EditPath.toLatin1() + "\" 0x54 shift \"T\"\n"
                     "0 key-press \"frmMain/dlgGone/edtGone\" 0x58 shift \"X\"\n"
                     "400 key-press \"" + EditPath.toLatin1() + "\" 0x1000004 none \"\\x0d\"\n"
                     "0 key-press \"" + EditPath.toLatin1() + "\" 0x51 ctrl \"\\x11\"\n"
                     "end 5\n");
    m.Open(file);
    m_window->activateWindow();
    m_window->SendPanel().edtString()->setFocus();
    QElapsedTimer played;
    played.start();
    ASSERT_TRUE(PlayAndWait());
    EXPECT_GE(played.elapsed(), 400);
    // The cable carries "A", "T" and the CR sent by Enter; the unresolved "X" never reached the
    // field.
    EXPECT_EQ(m_dteCable.Read(3), QByteArray("AT\r"));
    EXPECT_FALSE(m_window->Engine().Monitoring()) << "Ctrl+Q stopped the monitor";
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();
}

} // namespace
