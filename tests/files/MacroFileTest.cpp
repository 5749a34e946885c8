// Macro files: the text format against a fixture written by hand, damaged
// and newer files refused with a message naming the line, atomic saving; and
// the timing of recording and playback.

#include "files/MacroFile.h"
#include "files/MacroTiming.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// These are the two targets used in the fixture; key events default to Edit, and the Viewport
// target appears only in mouse events.
const QString Edit = QStringLiteral("frmMain/dpSendString/SendStringPanel/edtString");
const QString Viewport = QStringLiteral("frmMain/dpData/lbxComms/qt_scrollarea_viewport");

// Fields not set here keep MacroEvent's defaults, so comparison with parsed events depends on the
// parser leaving the same defaults.
MacroEvent Key(qint64 delay, MacroEventKind kind, int key, Qt::KeyboardModifiers mods, const QString& text,
               const QString& target = Edit)
{
    MacroEvent e;
    e.delayMs = delay;
    e.kind = kind;
    e.target = target;
    e.key = key;
    e.modifiers = mods;
    e.text = text;
    return e;
}

MacroEvent Mouse(qint64 delay, MacroEventKind kind, const QString& target, QPoint pos, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    MacroEvent e;
    e.delayMs = delay;
    e.kind = kind;
    e.target = target;
    e.pos = pos;
    e.button = button;
    e.buttons = buttons;
    e.modifiers = mods;
    return e;
}

// The events of fixtures/files/macro/every_event.mac.
std::vector<MacroEvent> EveryEvent()
{
    // The order and values must match the fixture event by event, because both the write test and
    // the read test compare against this list.
    std::vector<MacroEvent> events;
    events.push_back(Mouse(0, MacroEventKind::MousePress, Edit, {40, 9}, Qt::LeftButton, Qt::LeftButton));
    events.push_back(Mouse(95, MacroEventKind::MouseRelease, Edit, {40, 9}, Qt::LeftButton, Qt::NoButton));
    events.push_back(Key(310, MacroEventKind::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"));
    events.push_back(Key(60, MacroEventKind::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A"));
    events.push_back(Key(120, MacroEventKind::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
    MacroEvent repeated = Key(5, MacroEventKind::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The repeat flag has no builder argument, so it is set afterwards; it checks the optional
    // repeat mark.
    repeated.autoRepeat = true;
    events.push_back(repeated);
    // The negative coordinates and the two combined modifiers check signed numbers and modifier
    // lists.
    events.push_back(Mouse(0, MacroEventKind::MouseDoubleClick, Viewport, {12, -3}, Qt::LeftButton, Qt::LeftButton,
                           Qt::ShiftModifier | Qt::ControlModifier));
    events.push_back(Mouse(14, MacroEventKind::MouseMove, Viewport, {13, -2}, Qt::NoButton,
                           Qt::LeftButton | Qt::RightButton, Qt::ControlModifier));
    // The wheel has a vertical turn of -120 and no horizontal turn, so both the x and y turns are
    // checked.
    MacroEvent wheel = Mouse(250, MacroEventKind::Wheel, Viewport, {100, 200}, Qt::NoButton, Qt::NoButton);
    wheel.angleDelta = {0, -120};
    events.push_back(wheel);
    // This event uses the largest allowed delay, a key code with no Qt name, non-ASCII text with a
    // backslash, and a target with quotes and brackets, which together check the escaping.
    events.push_back(Key(MaxMacroDelayMs, MacroEventKind::KeyPress, 0xe9, Qt::AltModifier,
                         QStringLiteral("\u00e9\u20ac\\"), QStringLiteral("frmMain/dlg \"quoted\"[1]")));
    return events;
}

TEST(MacroFileTest, WritesEveryKindOfEventByteForByte)
{
    EXPECT_EQ(FormatMacro(EveryEvent()), FixtureBytes("files/macro", "every_event.mac"));
}

TEST(MacroFileTest, ReadsEveryKindOfEvent)
{
    // The second argument is only the name put into error messages.
    const std::vector<MacroEvent> events = ParseMacro(FixtureBytes("files/macro", "every_event.mac"), "x.mac");
    const std::vector<MacroEvent> expected = EveryEvent();
    // The sizes are checked first so that the loop below can index both lists.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_TRUE(events[i] == expected[i]) << "event " << i;
}

TEST(MacroFileTest, HandWrittenFilesMayUseLineFeedsCommentsBlankLinesAndDecimalKeys)
{
    // The text uses LF line ends, a "#" comment, a blank line, repeated blanks and a tab between
    // fields, and the decimal key code 65, which is Qt::Key_A.
    const QByteArray text = "Quorvane macro 1\n"
                            "# typed by hand\n"
                            "\n"
                            "10   key-press \"frmMain/edt\"\t65 none \"A\"\n"
                            "end 1\n";
    const std::vector<MacroEvent> events = ParseMacro(text, "hand.mac");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, Qt::Key_A);
    EXPECT_EQ(events[0].target, "frmMain/edt");
    EXPECT_EQ(events[0].delayMs, 10);
}

TEST(MacroFileTest, AnEmptyRecordingIsAFileThatPlaysNothing)
{
    // An empty recording still has a header and an "end 0" line, which parses back to no events.
    EXPECT_EQ(FormatMacro({}), QByteArray("Quorvane macro 1\r\nend 0\r\n"));
    EXPECT_TRUE(ParseMacro(FormatMacro({}), "empty.mac").empty());
}

TEST(MacroFileTest, EveryCharacterOfAKeyTextSurvives)
{
    QString all;
    // Every UTF-16 code unit from 1 to 0x2FF is included, covering control characters, quotes, the
    // backslash and Latin letters; 0 is left out.
    for (char16_t c = 1; c < 0x300; ++c)
        all += QChar(c);
    // The euro sign and a character outside the Basic Multilingual Plane (stored as a surrogate
    // pair) check multi-unit escapes.
    all += QStringLiteral("\u20ac\U0001F600");
    MacroEvent e = Key(1, MacroEventKind::KeyPress, Qt::Key_A, Qt::NoModifier, all, all);
    const QByteArray text = FormatMacro({e});
    // The file stays pure ASCII, so every character above 0x7F must have been written as an
    // escape.
    for (const char c : text)
        ASSERT_TRUE(uchar(c) < 0x80) << "the file stays 7-bit ASCII";
    const std::vector<MacroEvent> events = ParseMacro(text, "all.mac");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, all);
    EXPECT_EQ(events[0].target, all);
}

struct DamagedCase {
    const char* name;
    QByteArray text;
    // The message names this line and reason.
    const char* where;
};

// This prints only the case's name in test output instead of its raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MacroFileDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(MacroFileDamagedTest, IsRefusedWithTheLineAndTheReason)
{
    const DamagedCase& c = GetParam();
    try {
        ParseMacro(c.text, "/m/bad.mac");
        FAIL() << "a damaged file was read";
    } catch (const EMacroFileError& error) {
        const QString message = QString::fromStdString(error.what());
        // Every refusal uses the same frame: the file's path, "is damaged (", the line and reason,
        // then "Nothing was played."
        EXPECT_TRUE(message.startsWith("The macro file /m/bad.mac is damaged (")) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.where))) << message.toStdString();
        EXPECT_TRUE(message.endsWith("Nothing was played.")) << message.toStdString();
    }
}

// Head and Press are shared prefixes, so each damaged case differs from a valid file in only one
// place.
const QByteArray Head = "Quorvane macro 1\r\n";
const QByteArray Press = "5 key-press \"w\" 0x41 none \"a\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroFileDamagedTest,
    ::testing::Values(
        DamagedCase{"Empty", "", "line 1: the file is empty"},
        DamagedCase{"NotAMacro", "[Config]\r\nDisplayLines=5\r\n", "line 1: not a Quorvane macro file"},
        DamagedCase{"NoVersion", "Quorvane macro x\r\nend 0\r\n", "line 1: no format version"},
        DamagedCase{"CutShort", Head + Press, "line 2: the file ends before its end line"},
        DamagedCase{"CutAtALine", Head + Press + Press + "end 3\r\n", "line 4: the file holds 2 events but its end line says 3"},
        DamagedCase{"CutInsideALine", Head + "5 key-press \"w\" 0x4", "line 2: modifier is missing"},
        DamagedCase{"AfterTheEnd", Head + "end 0\r\n" + Press, "line 3: text after the end line"},
        DamagedCase{"UnknownEvent", Head + "5 mouse-hop \"w\" 1 2\r\nend 1\r\n", "line 2: unknown event \"mouse-hop\""},
        DamagedCase{"NegativeDelay", Head + "-5 key-press \"w\" 0x41 none \"a\"\r\n", "line 2: the delay \"-5\""},
        DamagedCase{"DelayTooLong", Head + "2147483648 key-press \"w\" 0x41 none \"a\"\r\n", "the delay \"2147483648\""},
        DamagedCase{"TargetNotQuoted", Head + "5 key-press w 0x41 none \"a\"\r\n", "the target not in quotes"},
        DamagedCase{"EmptyTarget", Head + "5 key-press \"\" 0x41 none \"a\"\r\n", "an empty target"},
        DamagedCase{"OpenQuote", Head + "5 key-press \"w 0x41 none\r\n", "a text without its closing quote"},
        DamagedCase{"BadEscape", Head + "5 key-press \"w\" 0x41 none \"\\q\"\r\n", "an unknown escape \\q"},
        DamagedCase{"ShortEscape", Head + "5 key-press \"w\" 0x41 none \"\\x4\"\r\n", "a broken \\x escape"},
        DamagedCase{"RawControlCharacter", Head + "5 key-press \"w\" 0x41 none \"\x01\"\r\n", "must be escaped"},
        DamagedCase{"UnknownModifier", Head + "5 key-press \"w\" 0x41 shift+hyper \"a\"\r\n", "unknown modifier \"hyper\""},
        DamagedCase{"UnknownRepeatMark", Head + "5 key-press \"w\" 0x41 none \"a\" again\r\n", "\"repeat\""},
        DamagedCase{"TwoButtonsChanged", Head + "5 mouse-press \"w\" 1 2 left+right left none\r\n", "not exactly one button"},
        DamagedCase{"NoButtonChanged", Head + "5 mouse-release \"w\" 1 2 none none none\r\n", "not exactly one button"},
        DamagedCase{"CoordinateNotANumber", Head + "5 mouse-move \"w\" 1 two none none\r\n", "y \"two\" is not a number"},
        DamagedCase{"MissingModifiers", Head + "5 mouse-move \"w\" 1 2 none\r\n", "modifier is missing"},
        DamagedCase{"ExtraField", Head + "5 mouse-move \"w\" 1 2 none none 7\r\n", "more fields than a mouse-move event has"},
        DamagedCase{"WheelWithoutTurn", Head + "5 wheel \"w\" 1 2 none none\r\n", "the wheel's x turn \"none\""},
        DamagedCase{"EndWithoutCount", Head + "end\r\n", "the event count is missing"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(MacroFileTest, ANewerFormatIsRefusedByName)
{
    try {
        // The version is refused before any event is read, so the unknown "teleport" event is
        // never reported.
        ParseMacro("Quorvane macro 2\r\n5 teleport \"w\"\r\nend 1\r\n", "/m/new.mac");
        FAIL() << "a newer file was read";
    } catch (const EMacroFileError& error) {
        EXPECT_STREQ(error.what(), "The macro file /m/new.mac was written by a newer version of Quorvane (format 2); "
                                   "this version plays format 1. Nothing was played.");
    }
}

TEST(MacroFileTest, SavingReplacesTheFileAndAFailedSaveSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.mac");
    // The existing content "old" is there to show that saving replaces it completely.
    WriteBytes(path, "old");
    EXPECT_TRUE(CanWriteMacroFile(path));
    SaveMacroFile(path, EveryEvent());
    EXPECT_EQ(ReadBytes(path), FixtureBytes("files/macro", "every_event.mac"));
    EXPECT_TRUE(LoadMacroFile(path) == EveryEvent());

    // A "folder" that is a plain file takes no file, not even from root.
    const QString unwritable = path + "/inside.mac";
    // The parent of this path is a plain file, so CanWriteMacroFile reports false without trying
    // to save.
    EXPECT_FALSE(CanWriteMacroFile(unwritable));
    try {
        SaveMacroFile(unwritable, {});
        ADD_FAILURE() << "the save reported success";
    } catch (const EMacroFileError& error) {
        // A failed save reports the full path it could not write.
        EXPECT_EQ(QString::fromStdString(error.what()), "Unable to write to " + unwritable);
    }
}

TEST(MacroFileTest, AFileThatCannotBeReadSaysSo)
{
    QTemporaryDir dir;
    try {
        LoadMacroFile(dir.filePath("gone.mac"));
        FAIL() << "a missing file was read";
    } catch (const EMacroFileError& error) {
        // Only the start of the message is checked, so any reason appended after the path does not
        // matter.
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith("Unable to read the macro file " + dir.filePath("gone.mac")));
    }
}

// --- Timing -------------------------------------------------------------------

TEST(MacroTimingTest, RecordingMeasuresTheTimeSinceThePreviousEvent)
{
    MacroRecordClock clock;
    // The first Lap counts from this start time.
    clock.Start(1000);
    EXPECT_EQ(clock.Lap(1250), 250) << "the first event counts from the start";
    EXPECT_EQ(clock.Lap(1250), 0);
    EXPECT_EQ(clock.Lap(1300), 50);
    // The step back gives 0 and keeps 1300 as the reference: the next lap at 1310 gives 10, not
    // 110.
    EXPECT_EQ(clock.Lap(1200), 0) << "a clock that steps back gives no negative delay";
    EXPECT_EQ(clock.Lap(1310), 10);
}

struct PlaybackStep {
    qint64 delay;      // recorded delay of the event
    qint64 askedAt;    // when the player asks for the wait
    qint64 wait;       // the wait it gets
    qint64 firedAt;    // when the event actually came out
};

struct PlaybackCase {
    const char* name;
    std::vector<PlaybackStep> steps;
};

void PrintTo(const PlaybackCase& c, std::ostream* os)
{
    *os << c.name;
}

class MacroPlaybackTest : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(MacroPlaybackTest, WaitsFollowTheRecordedDelays)
{
    MacroPlaybackClock clock;
    // Each step asks for a wait, then reports when the event actually fired, and WaitFor uses that
    // report for the next step.
    clock.Start(0);
    int i = 0;
    for (const PlaybackStep& step : GetParam().steps) {
        EXPECT_EQ(clock.WaitFor(step.delay, step.askedAt), step.wait) << "step " << i++;
        clock.Dispatched(step.firedAt);
    }
}

// In SmallLatenessIsMadeUp, the second target is 100 + 100 = 200, so asked at 110 it waits 90. In
// LongHandlerKeepsTheSpacing, the next target counts from the late firing at 2100, giving 2150. In
// AlreadyDue, the target 100 + 20 = 120 has passed by 180, so the wait is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroPlaybackTest,
    ::testing::Values(
        PlaybackCase{"OnTime", {{100, 0, 100, 100}, {50, 100, 50, 150}, {0, 150, 0, 150}}},
        // A timer 10 ms late each time: the next wait is shorter, so the
        // lateness does not add up over a long macro.
        PlaybackCase{"SmallLatenessIsMadeUp", {{100, 0, 100, 110}, {100, 110, 90, 210}, {100, 210, 90, 310}}},
        // The handler of an event ran 2 s: the next event keeps its recorded
        // distance from it instead of following at once.
        PlaybackCase{"LongHandlerKeepsTheSpacing", {{100, 0, 100, 2100}, {50, 2100, 50, 2150}, {50, 2150, 50, 2200}}},
        // The player asks late (inside a nested loop of a dialog): no wait.
        PlaybackCase{"AlreadyDue", {{100, 0, 100, 100}, {20, 180, 0, 180}}}),
    [](const ::testing::TestParamInfo<PlaybackCase>& info) { return std::string(info.param.name); });

} // namespace
