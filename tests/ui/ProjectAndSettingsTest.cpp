#include "engine/FakeSerialPort.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "ui/DataDisplay.h"
#include "ui/MainWindow.h"
#include "ui/ProjectAndSettings.h"
#include "ui/TracePanel.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(ProjectAndSettings, TheWindowReadsConfigIniWhenShownAndWritesTheConfigurationWhenItGoes)
{
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    const QString configIni = dir.filePath(QStringLiteral("CONFIG.INI"));
    {
        QFile file(configIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\r\nDisplayLines=5\r\nEmbedTrace=1\r\nDataBGColor=255\r\nTraceFGColor=65280\r\n"
                   "[DCE]\r\nPort=6\r\n[SourceMonitor]\r\nStripTerminator=1\r\n");
    }

    {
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
        EXPECT_FALSE(IniFile(configIni).ReadBool(QStringLiteral("Config"), QStringLiteral("EmbedTrace"), true));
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
