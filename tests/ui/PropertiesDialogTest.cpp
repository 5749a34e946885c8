/*
 * Tests the Properties dialog, the code that accepts its values, the colour conversion, window
 * placement and the font dialog. The fixture sends QSettings and the program folder into a
 * temporary directory and collects presented messages, so CONFIG.INI, saved positions and error
 * texts all stay inside the test. AcceptProperties is called directly with a MonitorEngine over
 * fake ports. The engine's display and trace are filled with numbered lines, so the lines that
 * remain show how trimming worked. Colours go through RecordColours, which stores each
 * configuration handed to the apply callback. The font tests call GiveFont, ApplyColours and
 * RunFontDialog on plain widgets.
 */
#include "UiTestSupport.h"

#include "engine/FakeSerialPort.h"
#include "engine/MonitorEngine.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "ui/DataDisplay.h"
#include "ui/DialogPlacement.h"
#include "ui/FontDialog.h"
#include "ui/MessagePresenter.h"
#include "ui/PropertiesDialog.h"
#include "ui/TracePanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qv::test::WhenModalShown;

namespace {

class PropertiesDialogTest : public ::testing::Test {
protected:
    PropertiesDialogTest()
    {
        // User-scope native settings go under the temporary directory, so saved dialog positions
        // neither read nor change the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        ProgramFolder::SetPath(m_dir.path());
        SetMessagePresenter([this](QWidget*, const QString& text) { m_messages << text; });
    }
    ~PropertiesDialogTest() override
    {
        ProgramFolder::SetPath(QString());
        SetMessagePresenter({});
    }

    QString ConfigIni() const { return m_dir.filePath(QStringLiteral("CONFIG.INI")); }
    // Adds lines numbered from 1, so after trimming, the remaining lines show which end was
    // removed.
    void FillDisplay(int lines)
    {
        for (int i = 1; i <= lines; ++i)
            m_engine.Display().AddLine(QStringLiteral("line %1").arg(i));
    }
    void FillTrace(int lines)
    {
        for (int i = 1; i <= lines; ++i)
            m_engine.Trace().AddLine(QStringLiteral("action %1").arg(i));
    }
    // Each call of the returned callback appends its configuration to m_applied. This lets a test
    // count the applies and compare their values.
    std::function<void(const TPropertiesConfig&)> RecordColours()
    {
        return [this](const TPropertiesConfig& config) { m_applied.push_back(config); };
    }

    QTemporaryDir m_dir;
    MonitorEngine m_engine{std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>()};
    QStringList m_messages;
    std::vector<TPropertiesConfig> m_applied;
};

} // namespace

TEST_F(PropertiesDialogTest, OkIsEnabledExactlyWhenBothLimitsAreWholeNumbers)
{
    struct Case {
        const char* display;
        const char* action;
        bool enabled;
    };
    // Whole numbers pass even with surrounding blanks or a sign. OK is disabled for an empty or
    // blank field, trailing letters, a fraction, an inner space, hex, or 99999999999, which is too
    // large for an int.
    const Case cases[] = {
        {"1000", "10", true},   {" 12 ", "10", true},  {"-5", "+3", true},   {"0", "0", true},
        {"", "10", false},      {"12", "", false},     {"  ", "10", false},  {"12a", "10", false},
        {"10", "1.5", false},   {"1 2", "10", false},  {"0x10", "10", false}, {"99999999999", "1", false},
    };
    TfrmProperties dialog;
    // Default values load with OK enabled, so each case below starts from a working dialog.
    dialog.LoadControls(TPropertiesConfig());
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    for (const Case& c : cases) {
        // All cases share one dialog, so this names the failing pair in the test output.
        SCOPED_TRACE(testing::Message() << '"' << c.display << "\" / \"" << c.action << '"');
        dialog.edtDisplayLines->setText(QString::fromLatin1(c.display));
        dialog.edtActionLines->setText(QString::fromLatin1(c.action));
        EXPECT_EQ(dialog.btnOK->isEnabled(), c.enabled);
    }
}

TEST_F(PropertiesDialogTest, ControlsShowTheValuesAndGiveThemBackWithBlanksRemoved)
{
    TPropertiesConfig config;
    config.DisplayLines = 250;
    config.ActionLines = -1;
    config.AlwaysCapture = 2;
    config.UseASCIICtrlCodes = false;
    config.DataBGColor = TColorFromColor(QColor(QStringLiteral("lightyellow")));
    // With red in the low byte, 0x123456 is red 0x56, green 0x34 and blue 0x12, so the combo shows
    // it as #563412.
    config.TraceFGColor = 0x123456; // no named colour has this value
    config.TraceBGColor = clBlack;

    TfrmProperties dialog;
    dialog.LoadControls(config);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(dialog.edtDisplayLines->text(), QStringLiteral("250"));
    EXPECT_EQ(dialog.cbxDataBGColor->currentText(), QStringLiteral("lightyellow"));
    EXPECT_EQ(dialog.cbxTraceFGColor->currentText(), QStringLiteral("#563412"));
    // Nothing has been edited yet, so the values come back exactly as loaded.
    EXPECT_EQ(dialog.Values(), config);

    // Leading and trailing blanks, a tab and a plus sign are all dropped when the numbers are
    // read.
    dialog.edtDisplayLines->setText(QStringLiteral("  5 "));
    dialog.edtActionLines->setText(QStringLiteral("\t+7"));
    const TPropertiesConfig values = dialog.Values();
    EXPECT_EQ(values.DisplayLines, 5);
    EXPECT_EQ(values.ActionLines, 7);
}

TEST(TColorConversion, KeepsRedInTheLowByte)
{
    // TColor keeps blue in the high byte and red in the low byte, so pure red is 0x0000FF, pure
    // blue is 0xFF0000 and white is 0xFFFFFF.
    EXPECT_EQ(TColorFromColor(QColor(255, 0, 0)), 0x0000FF);
    EXPECT_EQ(TColorFromColor(QColor(0, 0, 255)), 0xFF0000);
    EXPECT_EQ(TColorFromColor(Qt::white), 16777215);
    // 0x00FF80 gives red 0x80, green 0xFF and blue 0.
    EXPECT_EQ(ColorFromTColor(0x00FF80), QColor(0x80, 0xFF, 0x00));
}

TEST_F(PropertiesDialogTest, OkTrimsBothPanelsFromTheTopWritesTheKeysAndAppliesColours)
{
    // Eight display lines and twelve trace lines are set against limits of 5 and 0.
    FillDisplay(8);
    FillTrace(12);
    TPropertiesConfig config, values;
    values.DisplayLines = 5;
    values.ActionLines = 0; // no limit
    values.AlwaysCapture = 1;
    values.UseASCIICtrlCodes = false;
    values.TraceBGColor = 0x00FFFF;
    AcceptProperties(nullptr, values, config, m_engine, RecordColours());

    EXPECT_EQ(m_engine.Display().Count(), 5);
    EXPECT_EQ(m_engine.Display().LastLine(), QStringLiteral("line 8"));
    EXPECT_EQ(m_engine.Trace().Count(), 12);
    EXPECT_EQ(config, values);
    EXPECT_EQ(m_engine.State().DisplayLines, 5);
    EXPECT_EQ(m_engine.State().AlwaysCapture, 1);
    EXPECT_FALSE(m_engine.State().UseASCIICtrlCodes);
    // What was written to CONFIG.INI reads back as the same configuration.
    EXPECT_EQ(LoadPropertiesConfig(IniFile(ConfigIni())), values);
    ASSERT_EQ(m_applied.size(), 1u);
    EXPECT_EQ(m_applied[0], values);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PropertiesDialogTest, NegativeLimitsKeepEveryLine)
{
    FillDisplay(3);
    FillTrace(3);
    TPropertiesConfig config, values;
    values.DisplayLines = -1;
    values.ActionLines = -10;
    // Any negative limit, not only -1, keeps every line.
    AcceptProperties(nullptr, values, config, m_engine, RecordColours());
    EXPECT_EQ(m_engine.Display().Count(), 3);
    EXPECT_EQ(m_engine.Trace().Count(), 3);
}

TEST_F(PropertiesDialogTest, AnUnwritableConfigIniIsReportedAndTheColoursAreNotApplied)
{
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The program folder is a plain file, so CONFIG.INI beneath it cannot be created.
    ProgramFolder::SetPath(m_dir.filePath(QStringLiteral("blocker")));
    // The override is set only around AcceptProperties and is cleared with nullopt right after it.
    ProgramFolder::SetWritableOverride(true);
    FillTrace(4);

    TPropertiesConfig config, values;
    values.ActionLines = 2;
    values.DataBGColor = clBlack;
    AcceptProperties(nullptr, values, config, m_engine, RecordColours());
    ProgramFolder::SetWritableOverride(std::nullopt);

    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QStringLiteral("Unable to write to ") + m_dir.filePath(QStringLiteral("blocker/CONFIG.INI")));
    EXPECT_TRUE(m_applied.empty());
    // The values still hold for the run.
    EXPECT_EQ(config, values);
    // An ActionLines value of 2 still trims the four trace lines to two, even though the write
    // failed.
    EXPECT_EQ(m_engine.State().ActionLines, 2);
    EXPECT_EQ(m_engine.Trace().Count(), 2);
}

TEST_F(PropertiesDialogTest, TheDialogTakesOverOnOkOnlyAndRemembersItsPosition)
{
    TPropertiesConfig config;
    // Cancel after editing and moving: nothing else is taken, yet the moved position is expected
    // when the dialog next opens.
    WhenModalShown<TfrmProperties>([](TfrmProperties& dialog) {
        dialog.edtDisplayLines->setText(QStringLiteral("77"));
        dialog.move(40, 30);
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(RunProperties(nullptr, config, m_engine, RecordColours()));
    // 1000 is the engine's display limit before any change. Cancel leaves it as it is, writes no
    // CONFIG.INI and applies no colours.
    EXPECT_EQ(m_engine.State().DisplayLines, 1000);
    EXPECT_FALSE(QFile::exists(ConfigIni()));
    EXPECT_TRUE(m_applied.empty());

    WhenModalShown<TfrmProperties>([](TfrmProperties& dialog) {
        EXPECT_EQ(dialog.pos(), QPoint(40, 30));
        // The blanks around 77 are trimmed before the value is taken.
        dialog.edtDisplayLines->setText(QStringLiteral(" 77 "));
        dialog.chkUseASCIICtrlCodes->setChecked(false);
        dialog.btnOK->click();
    });
    EXPECT_TRUE(RunProperties(nullptr, config, m_engine, RecordColours()));
    EXPECT_EQ(m_engine.State().DisplayLines, 77);
    EXPECT_FALSE(m_engine.State().UseASCIICtrlCodes);
    EXPECT_EQ(IniFile(ConfigIni()).ReadInteger(QStringLiteral("Config"), QStringLiteral("DisplayLines"), 0), 77);
    EXPECT_EQ(m_applied.size(), 1u);
    // The position is kept in the application's own settings under the Properties/Position key.
    EXPECT_TRUE(QSettings(QStringLiteral("Zebrik"), QStringLiteral("Quorvane")).contains(QStringLiteral("Properties/Position")));
}

TEST_F(PropertiesDialogTest, HighlighterPlacementKeepsPositionAndStateUnderKestrava)
{
    QWidget window;
    window.move(25, 35);
    window.setWindowState(Qt::WindowMaximized);
    // Saves both the position and the maximised state under the Highlighter group, in a settings
    // store different from the Properties dialog's.
    SavePlacement(window, HighlighterPlacement());
    const QSettings settings(QStringLiteral("Zebrik"), QStringLiteral("Kestrava"));
    EXPECT_EQ(settings.value(QStringLiteral("Highlighter/Position")).toPoint(), QPoint(25, 35));
    EXPECT_EQ(settings.value(QStringLiteral("Highlighter/WindowState")).toInt(), int(Qt::WindowMaximized));

    QWidget again;
    // A fresh widget takes both values back. The state is tested by its flag, because other flags
    // may be set along with it.
    RestorePlacement(again, HighlighterPlacement());
    EXPECT_EQ(again.pos(), QPoint(25, 35));
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST(FontDialog, ApplyHandsOverTheCurrentChoiceAndOkTheChosenOne)
{
    const TFontChoice start{QFont(QStringLiteral("Courier New"), 8), QColor(Qt::black)};
    QList<TFontChoice> applied;
    // Each apply appends the choice, so the list shows how many times the callback ran and with
    // what.
    const FontApply record = [&applied](const TFontChoice& choice) { applied << choice; };

    TFontDialog dialog(start, record);
    ASSERT_NE(dialog.btnApply, nullptr);
    ASSERT_NE(dialog.cbxColor, nullptr);
    EXPECT_TRUE(dialog.cbxColor->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CurrentChoice().color, QColor(Qt::black)) << "preset to the given colour";
    QFont bigger = start.font;
    bigger.setPointSize(14);
    dialog.setCurrentFont(bigger);
    dialog.cbxColor->SetColor(TColorFromColor(QColor(Qt::blue)));
    // The sample line edit is found by its object name.
    const auto* sample = dialog.findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->palette().color(QPalette::Text), QColor(Qt::blue)) << "the sample shows the colour";
    // Apply calls back once with the size and colour set above, while the dialog stays open.
    dialog.btnApply->click();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].font.pointSize(), 14);
    EXPECT_EQ(applied[0].color, QColor(Qt::blue));

    applied.clear();
    WhenModalShown<TFontDialog>([](TFontDialog& shown) {
        QFont font = shown.currentFont();
        font.setPointSize(11);
        shown.setCurrentFont(font);
        shown.cbxColor->SetColor(TColorFromColor(QColor(Qt::red)));
        shown.accept();
    });
    // Accepting calls back exactly once with the final choice, and rejecting below calls back not
    // at all.
    RunFontDialog(nullptr, start, record);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].font.pointSize(), 11);
    EXPECT_EQ(applied[0].color, QColor(Qt::red));

    applied.clear();
    WhenModalShown<TFontDialog>([](TFontDialog& shown) { shown.reject(); });
    RunFontDialog(nullptr, start, record);
    EXPECT_TRUE(applied.isEmpty()) << "Cancel gives nothing";
}

TEST(FontDialog, OpensOnThePanelFontsAsTheyAre)
{
    // Both panel defaults must come through at 8 pt, not italic, and at their own weight.
    for (const QFont& font : {TDataDisplay::DefaultFont(), TTracePanel::DefaultFont()}) {
        SCOPED_TRACE(font.family().toStdString());
        const TFontDialog dialog({font, QColor(Qt::black)}, {});
        const QFont shown = dialog.CurrentChoice().font;
        EXPECT_EQ(shown.family(), font.family());
        EXPECT_EQ(shown.pointSize(), 8);
        EXPECT_FALSE(shown.italic()) << "OK without a change keeps the plain face";
        EXPECT_EQ(shown.weight(), font.weight());
    }
}

TEST(FontDialog, FontColourAndPropertiesColoursKeepEachOther)
{
    QPlainTextEdit data;
    QPlainTextEdit trace;
    TPropertiesConfig config;
    config.DataBGColor = TColorFromColor(QColor(Qt::yellow));
    config.TraceFGColor = TColorFromColor(QColor(Qt::green));
    config.TraceBGColor = TColorFromColor(QColor(Qt::cyan));
    ApplyColours(data, trace, config);

    QFont font(QStringLiteral("Courier New"), 12);
    const TFontChoice choice{font, QColor(Qt::blue)};
    // The font sets the font and the Text colour on both widgets and leaves the Base colours that
    // ApplyColours set.
    GiveFont(data, choice);
    GiveFont(trace, choice);
    EXPECT_EQ(data.font().pointSize(), 12);
    EXPECT_EQ(data.palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(data.palette().color(QPalette::Base), QColor(Qt::yellow)) << "the font leaves the background";
    EXPECT_EQ(trace.palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(trace.palette().color(QPalette::Base), QColor(Qt::cyan));

    // Properties OK afterwards: the trace text takes its colour again, the
    // data display keeps the font's.
    ApplyColours(data, trace, config);
    EXPECT_EQ(data.palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(trace.palette().color(QPalette::Text), QColor(Qt::green));
    // ApplyColours changes only colours, so the trace keeps its 12 pt font.
    EXPECT_EQ(trace.font().pointSize(), 12);
}
