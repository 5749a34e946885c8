#include "engine/FakeSerialPort.h"
#include "engine/MonitorEngine.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "ui/DialogPlacement.h"
#include "ui/FontDialog.h"
#include "ui/MessagePresenter.h"
#include "ui/PropertiesDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Runs action on the modal dialog of type T once it is up.
template <typename T>
void WhenModalShown(const std::function<void(T&)>& action)
{
    QTimer::singleShot(0, [action] {
        T* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&dialog] {
            dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }, 5000);
        if (shown)
            action(*dialog);
    });
}

class PropertiesDialogTest : public ::testing::Test {
protected:
    PropertiesDialogTest()
    {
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
    const Case cases[] = {
        {"1000", "10", true},   {" 12 ", "10", true},  {"-5", "+3", true},   {"0", "0", true},
        {"", "10", false},      {"12", "", false},     {"  ", "10", false},  {"12a", "10", false},
        {"10", "1.5", false},   {"1 2", "10", false},  {"0x10", "10", false}, {"99999999999", "1", false},
    };
    TfrmProperties dialog;
    dialog.LoadControls(TPropertiesConfig());
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    for (const Case& c : cases) {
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
    config.TraceFGColor = 0x123456; // no named colour has this value
    config.TraceBGColor = clBlack;

    TfrmProperties dialog;
    dialog.LoadControls(config);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
    EXPECT_EQ(dialog.edtDisplayLines->text(), QStringLiteral("250"));
    EXPECT_EQ(dialog.cbxDataBGColor->currentText(), QStringLiteral("lightyellow"));
    EXPECT_EQ(dialog.cbxTraceFGColor->currentText(), QStringLiteral("#563412"));
    EXPECT_EQ(dialog.Values(), config);

    dialog.edtDisplayLines->setText(QStringLiteral("  5 "));
    dialog.edtActionLines->setText(QStringLiteral("\t+7"));
    const TPropertiesConfig values = dialog.Values();
    EXPECT_EQ(values.DisplayLines, 5);
    EXPECT_EQ(values.ActionLines, 7);
}

TEST(TColorConversion, KeepsRedInTheLowByte)
{
    EXPECT_EQ(TColorFromColor(QColor(255, 0, 0)), 0x0000FF);
    EXPECT_EQ(TColorFromColor(QColor(0, 0, 255)), 0xFF0000);
    EXPECT_EQ(TColorFromColor(Qt::white), 16777215);
    EXPECT_EQ(ColorFromTColor(0x00FF80), QColor(0x80, 0xFF, 0x00));
}

TEST_F(PropertiesDialogTest, OkTrimsBothPanelsFromTheTopWritesTheKeysAndAppliesColours)
{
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
    AcceptProperties(nullptr, values, config, m_engine, RecordColours());
    EXPECT_EQ(m_engine.Display().Count(), 3);
    EXPECT_EQ(m_engine.Trace().Count(), 3);
}

TEST_F(PropertiesDialogTest, AnUnwritableConfigIniIsReportedAndTheColoursAreNotApplied)
{
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProgramFolder::SetPath(m_dir.filePath(QStringLiteral("blocker")));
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
    EXPECT_EQ(m_engine.State().ActionLines, 2);
    EXPECT_EQ(m_engine.Trace().Count(), 2);
}

TEST_F(PropertiesDialogTest, TheDialogTakesOverOnOkOnlyAndRemembersItsPosition)
{
    TPropertiesConfig config;
    WhenModalShown<TfrmProperties>([](TfrmProperties& dialog) {
        dialog.edtDisplayLines->setText(QStringLiteral("77"));
        dialog.move(40, 30);
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(RunProperties(nullptr, config, m_engine, RecordColours()));
    EXPECT_EQ(m_engine.State().DisplayLines, 1000);
    EXPECT_FALSE(QFile::exists(ConfigIni()));
    EXPECT_TRUE(m_applied.empty());

    WhenModalShown<TfrmProperties>([](TfrmProperties& dialog) {
        EXPECT_EQ(dialog.pos(), QPoint(40, 30));
        dialog.edtDisplayLines->setText(QStringLiteral(" 77 "));
        dialog.chkUseASCIICtrlCodes->setChecked(false);
        dialog.btnOK->click();
    });
    EXPECT_TRUE(RunProperties(nullptr, config, m_engine, RecordColours()));
    EXPECT_EQ(m_engine.State().DisplayLines, 77);
    EXPECT_FALSE(m_engine.State().UseASCIICtrlCodes);
    EXPECT_EQ(IniFile(ConfigIni()).ReadInteger(QStringLiteral("Config"), QStringLiteral("DisplayLines"), 0), 77);
    EXPECT_EQ(m_applied.size(), 1u);
    EXPECT_TRUE(QSettings(QStringLiteral("Zebrik"), QStringLiteral("Quorvane")).contains(QStringLiteral("Properties/Position")));
}

TEST_F(PropertiesDialogTest, HighlighterPlacementKeepsPositionAndStateUnderKestrava)
{
    QWidget window;
    window.move(25, 35);
    window.setWindowState(Qt::WindowMaximized);
    SavePlacement(window, HighlighterPlacement());
    const QSettings settings(QStringLiteral("Zebrik"), QStringLiteral("Kestrava"));
    EXPECT_EQ(settings.value(QStringLiteral("Highlighter/Position")).toPoint(), QPoint(25, 35));
    EXPECT_EQ(settings.value(QStringLiteral("Highlighter/WindowState")).toInt(), int(Qt::WindowMaximized));

    QWidget again;
    RestorePlacement(again, HighlighterPlacement());
    EXPECT_EQ(again.pos(), QPoint(25, 35));
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST(FontDialog, ApplyHandsOverTheCurrentFontAndOkTheChosenOne)
{
    QFont start(QStringLiteral("Courier New"), 8);
    QList<QFont> applied;
    auto dialog = MakeFontDialog(nullptr, start, [&applied](const QFont& font) { applied << font; });
    QPushButton* apply = ApplyButtonOf(*dialog);
    ASSERT_NE(apply, nullptr);
    QFont bigger = start;
    bigger.setPointSize(14);
    dialog->setCurrentFont(bigger);
    apply->click();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].pointSize(), 14);

    applied.clear();
    WhenModalShown<QFontDialog>([](QFontDialog& shown) {
        QFont font = shown.currentFont();
        font.setPointSize(11);
        shown.setCurrentFont(font);
        shown.accept();
    });
    RunFontDialog(nullptr, start, [&applied](const QFont& font) { applied << font; });
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied[0].pointSize(), 11);
}
