// The hint of the empty data display names each side's port, device and
// mode, says when a device file is missing, and points to commands that
// exist in the window.

#include "ui/EmptyDisplayHint.h"

#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QMenu>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(EmptyDisplayHint, NamesPortsDevicesAndModesAndWhereToStart)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    QFile(present).open(QIODevice::WriteOnly);
    PortMap& map = PortMap::instance();
    map.setConfigured(41, present);
    map.setConfigured(42, missing);
    FakeSerialPort dte, dce;
    dte.SetPortNum(41);
    dce.SetPortNum(42);
    TCaptureSettings settings;
    settings.DTEMode = pmSource;
    settings.DCEMode = pmDisabled;

    const QStringList lines = EmptyDisplayHint(dte, dce, settings).split(u'\n');
    map.clearConfigured();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("DTE: COM41 (%1), Source").arg(present));
    EXPECT_EQ(lines[1], QStringLiteral("DCE: COM42 (%1, not present), Disabled").arg(missing));
    EXPECT_EQ(lines[2], QString());
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Start with File > Quick start")));
    EXPECT_TRUE(lines.contains(QStringLiteral("To see the display at work without devices, run: quorvane --demo")));
}

// Every "Menu > Item" of the first steps is an item of that menu in the real
// window, with the shortcut the hint names.
TEST(EmptyDisplayHint, NamesRealMenuItemsAndTheirShortcuts)
{
    test::FakeWindow w;
    const QString hint = EmptyDisplayHint(*w.dte, *w.dce, TCaptureSettings());
    const struct {
        QMenu* menu;
        QAction* item;
    } steps[] = {
        {w->FileMenu(), w->Actions().mniQuickStart},
        {w->OptionsMenu(), w->Actions().btnDeviceParams},
        {w->WatchMenu(), w->Actions().btnStartCapture},
        {w->HelpMenu(), w->Actions().mniHelpContents},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(step.menu->actions().contains(step.item)) << step.item->text().toStdString();
        QString named = step.menu->title().remove(u'&') + QStringLiteral(" > ") + HintOf(step.item->text()).trimmed();
        if (!step.item->shortcut().isEmpty())
            named += QStringLiteral(" (%1)").arg(step.item->shortcut().toString());
        EXPECT_TRUE(hint.contains(named)) << named.toStdString() << " in\n" << hint.toStdString();
    }
}

} // namespace
} // namespace qv
