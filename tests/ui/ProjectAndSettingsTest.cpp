/*
 * Drives the main window against a CONFIG.INI in a temporary program folder to check how settings
 * load, how they are saved and how they reach the panels. Each test points ProgramFolder at its
 * own QTemporaryDir and builds a window over two FakeSerialPort objects. It then installs the
 * project-and-settings wiring and shows the window, because the file is read when the window is
 * shown. The checks go through the engine, the window's actions and the panels' palettes and
 * fonts. Each test resets the program folder to an empty path at its end, so no later test reads
 * from a deleted directory.
 */
#include "UiTestSupport.h"

#include "engine/FakeSerialPort.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "ui/ColorBox.h"
#include "ui/DataDisplay.h"
#include "ui/FontDialog.h"
#include "ui/MainWindow.h"
#include "ui/ProjectAndSettings.h"
#include "ui/TracePanel.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qv::test::WhenModalShown;

TEST(ProjectAndSettings, TheWindowReadsConfigIniWhenShownAndWritesTheConfigurationWhenItGoes)
{
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    const QString configIni = dir.filePath(QStringLiteral("CONFIG.INI"));
    {
        QFile file(configIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Colours are stored with red in the low byte: 255 is pure red and 65280 (0x00FF00) is
        // pure green, which the palette checks below expect.
        file.write("[Config]\r\nDisplayLines=5\r\nEmbedTrace=1\r\nDataBGColor=255\r\nTraceFGColor=65280\r\n"
                   "[DCE]\r\nPort=6\r\n[SourceMonitor]\r\nStripTerminator=1\r\n");
    }

    {
        // The window lives only inside this block. Its destruction writes the configuration, so
        // that write happens before the file is read back below.
        TfrmMain window(std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>());
        InstallProjectAndSettings(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        MonitorEngine& engine = window.Engine();
        EXPECT_EQ(engine.State().DisplayLines, 5);
        EXPECT_TRUE(engine.EmbedTrace());
        EXPECT_TRUE(window.Actions().btnSaveTrace->isChecked());
        EXPECT_EQ(engine.DCEComms().PortNum(), 6);
        EXPECT_TRUE(engine.CaptureSettings().StripTerminator);
        EXPECT_EQ(window.lbxComms().palette().color(QPalette::Base), QColor(255, 0, 0));
        EXPECT_EQ(window.Memo1().palette().color(QPalette::Text), QColor(0, 255, 0));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrava [untitled]"));

        // "Save action trace to capture file" is stored at each click.
        window.Actions().btnSaveTrace->trigger();
        // The key starts at 1, so one trigger turns it off. The default of true makes a missing
        // key fail this check too.
        EXPECT_FALSE(IniFile(configIni).ReadBool(QStringLiteral("Config"), QStringLiteral("EmbedTrace"), true));
        // This changes after the last click, so the value can reach the file only through the
        // write made when the window goes.
        engine.CaptureSettings().Terminator = dtETX;
    }

    const IniFile saved(configIni);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("SourceMonitor"), QStringLiteral("Terminator"), 0), int(dtETX));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 0), 6);
    // The "Config" section is not rewritten at exit.
    EXPECT_EQ(saved.ReadSection(QStringLiteral("Config")),
              (QStringList{QStringLiteral("DisplayLines"), QStringLiteral("EmbedTrace"), QStringLiteral("DataBGColor"),
                           QStringLiteral("TraceFGColor")}));
    ProgramFolder::SetPath(QString());
}

TEST(ProjectAndSettings, SaveActionTraceTakesEffectAtOnceAndIsKeptAtEachClick)
{
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    const QString configIni = dir.filePath(QStringLiteral("CONFIG.INI"));
    TfrmMain window(std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>());
    InstallProjectAndSettings(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(window.Actions().btnSaveTrace->isChecked()) << "off without CONFIG.INI";

    // Each trigger flips the action: the first turns it on and the second turns it off. ReadBool
    // is given the opposite of the expected value as its default, so the check passes only if the
    // key was really written.
    for (const bool checked : {true, false}) {
        window.Actions().btnSaveTrace->trigger();
        EXPECT_EQ(window.Engine().EmbedTrace(), checked);
        EXPECT_EQ(IniFile(configIni).ReadBool(QStringLiteral("Config"), QStringLiteral("EmbedTrace"), !checked),
                  checked);
    }
    ProgramFolder::SetPath(QString());
}

namespace {

// Font and text colour of each panel the font goes to.
struct PanelLooks {
    QFont font;
    QColor text;
};

// Takes a snapshot of what a panel shows: its font and its palette's Text colour, both held by
// value so later changes do not alter the snapshot.
PanelLooks LooksOf(const QWidget& panel)
{
    return {panel.font(), panel.palette().color(QPalette::Text)};
}

} // namespace

TEST(ProjectAndSettings, FontStartsAtTheDesignFontsAndApplyAndOkGiveFontAndColourToTheThreePanels)
{
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    {
        QFile file(dir.filePath(QStringLiteral("CONFIG.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the backgrounds are set. 255 is red, and 65535 (0x00FFFF) is red plus green, which
        // is yellow. The end of the test checks that choosing a font leaves both backgrounds as
        // they are.
        file.write("[Config]\r\nDataBGColor=255\r\nTraceBGColor=65535\r\n");
    }
    TfrmMain window(std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>());
    InstallProjectAndSettings(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // These are the annotation memo, the data display and the trace memo, the three panels that a
    // font choice goes to.
    QWidget* panels[] = {&window.AnnotationMemo(), &window.lbxComms(), &window.Memo1()};
    EXPECT_EQ(window.lbxComms().font(), TDataDisplay::DefaultFont());
    EXPECT_EQ(window.Memo1().font(), TTracePanel::DefaultFont());
    EXPECT_EQ(window.AnnotationMemo().font(), TTracePanel::DefaultFont());

    // The two looks differ in both size and colour: 12 pt navy for Apply and 10 pt maroon for OK.
    // This lets the snapshot taken after Apply and the final state be told apart.
    const PanelLooks applied{QFont(TTracePanel::DefaultFont().family(), 12), QColor(QStringLiteral("navy"))};
    const PanelLooks chosen{QFont(TDataDisplay::DefaultFont().family(), 10), QColor(QStringLiteral("maroon"))};
    const auto choose = [](TFontDialog& dialog, const PanelLooks& looks) {
        dialog.setCurrentFont(looks.font);
        dialog.cbxColor->SetColor(TColorFromColor(looks.text));
    };
    bool shown = false;
    QList<PanelLooks> afterApply;
    // This is registered before the menu action fires. The dialog runs modally, so this callback
    // is the only way to act on it while it is open.
    WhenModalShown<TFontDialog>([&](TFontDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.currentFont().family(), window.lbxComms().font().family()) << "preset to the data display";
        EXPECT_EQ(dialog.CurrentChoice().color, window.lbxComms().palette().color(QPalette::Text));
        choose(dialog, applied);
        // Apply hands the choice to the panels while the dialog stays open, so the snapshot taken
        // right after it shows the effect.
        dialog.btnApply->click();
        for (const QWidget* panel : panels)
            afterApply << LooksOf(*panel);
        choose(dialog, chosen);
        dialog.accept();
    });
    window.Actions().mniFont->trigger();
    // Fails if the dialog never opened, because then none of the checks inside the callback would
    // have run.
    ASSERT_TRUE(shown);

    ASSERT_EQ(afterApply.size(), 3);
    for (const PanelLooks& looks : afterApply) {
        EXPECT_EQ(looks.font.family(), applied.font.family());
        EXPECT_EQ(looks.font.pointSize(), 12);
        EXPECT_EQ(looks.text, applied.text);
    }
    for (const QWidget* panel : panels) {
        EXPECT_EQ(panel->font().family(), chosen.font.family()) << panel->objectName().toStdString();
        EXPECT_EQ(panel->font().pointSize(), 10) << panel->objectName().toStdString();
        EXPECT_EQ(panel->palette().color(QPalette::Text), chosen.text) << panel->objectName().toStdString();
    }
    // The backgrounds from CONFIG.INI stay.
    EXPECT_EQ(window.lbxComms().palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(window.Memo1().palette().color(QPalette::Base), QColor(255, 255, 0));
    ProgramFolder::SetPath(QString());
}
