// The hint of the empty data display names each side's port, device and
// mode, and says when a device file is missing.

#include "ui/EmptyDisplayHint.h"

#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"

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
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Start with Options > Device parameters (Ctrl+D)")));
}

} // namespace
} // namespace qv
