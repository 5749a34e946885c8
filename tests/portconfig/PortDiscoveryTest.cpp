/*
 * Checks how detected serial devices become numbered COM ports: sorting, number assignment kept in
 * a PortMap, recording of new numbers, and writing them to the config file, plus the helpers that
 * read numbers from names, build descriptions and follow device links. Devices come from
 * FakePortDiscovery, so each test sets exactly which devices exist. Most tests use a fresh
 * PortMap; the config-file test uses the shared instance inside a temporary program folder and
 * clears it again.
 */
#include "portconfig/PortDiscovery.h"

#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "files/ProgramFolder.h"
#include "portconfig/NumberText.h"
#include "portconfig/SerialPortLister.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Path, by-id link, by-path link, description; the devices differ in which links they have.
const TSerialDevice BuiltIn0{"/dev/ttyS0", "", "/dev/serial/by-path/pnp-0:0", "built-in"};
const TSerialDevice BuiltIn10{"/dev/ttyS10", "", "", ""};
const TSerialDevice BuiltIn2{"/dev/ttyS2", "", "", ""};
const TSerialDevice Ftdi{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0",
                         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "FTDI FT232R USB UART, serial A10K"};
const TSerialDevice Prolific{"/dev/ttyUSB1", "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0", "",
                             "Prolific PL2303"};
const TSerialDevice Acm{"/dev/ttyACM0", "/dev/serial/by-id/usb-Board_CDC_42-if00", "", "Board CDC, serial 42"};

// "COM1=/dev/ttyS0 COM4=/dev/ttyUSB0": the names given, in list order.
std::string Names(const QList<TListedPort>& ports)
{
    QStringList names;
    for (const TListedPort& port : ports)
        names << port.Name + "=" + port.Device.Path;
    return names.join(u' ').toStdString();
}

TEST(PortDiscoveryTest, LinkedDevicesComeFirstAndEachGroupIsSortedByNumberInItsName)
{
    // Devices with a by-id or by-path link form the first group; each group is ordered by the
    // number in the name, so ttyS2 precedes ttyS10 although it sorts after it as text.
    const QList<TSerialDevice> sorted = SortedDevices({BuiltIn10, Prolific, BuiltIn2, Ftdi, Acm, BuiltIn0});
    QStringList paths;
    for (const TSerialDevice& d : sorted)
        paths << d.Path;
    EXPECT_EQ(paths.join(u' ').toStdString(),
              "/dev/ttyACM0 /dev/ttyS0 /dev/ttyUSB0 /dev/ttyUSB1 /dev/ttyS2 /dev/ttyS10");
}

TEST(PortDiscoveryTest, NewDevicesTakeTheLowestFreeNumbersAndAreRecordedByTheirById)
{
    PortMap map;
    map.setConfigured(2, "/dev/ttyUSB7");  // an adapter not plugged in keeps its number
    const FakePortDiscovery discovery({Ftdi, BuiltIn0, BuiltIn2, BuiltIn10, Prolific});

    bool recorded = false;
    // The out flag reports whether any new number was stored in the map.
    const QList<TListedPort> ports = ListSerialPorts(discovery, map, &recorded);
    EXPECT_TRUE(recorded);
    // ttyS0, ttyS2 and ttyS10 keep their default numbers 1, 3 and 11; the
    // adapters fill the gaps from the lowest.
    EXPECT_EQ(Names(ports), "COM1=/dev/ttyS0 COM4=/dev/ttyUSB0 COM5=/dev/ttyUSB1 COM3=/dev/ttyS2 COM11=/dev/ttyS10");
    // The adapters are stored under their by-id links; the built-ins, on their default numbers,
    // add no entries.
    EXPECT_EQ(map.configured(), (QMap<int, QString>{{2, "/dev/ttyUSB7"}, {4, Ftdi.ById}, {5, Prolific.ById}}));

    // Listed again: the same numbers, nothing new.
    EXPECT_EQ(Names(ListSerialPorts(discovery, map, &recorded)), Names(ports));
    EXPECT_FALSE(recorded);
}

TEST(PortDiscoveryTest, AnAdapterKeepsItsNumberInAnotherSocket)
{
    PortMap map;
    // The by-id link is the key that survives: path and by-path both change, the number stays.
    map.setConfigured(6, Ftdi.ById);
    TSerialDevice moved = Ftdi;
    moved.Path = "/dev/ttyUSB3";
    moved.ByPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:4:1.0-port0";
    EXPECT_EQ(Names(ListSerialPorts(FakePortDiscovery({moved}), map)), "COM6=/dev/ttyUSB3");
}

TEST(PortDiscoveryTest, KnownDevicesKeepTheirNumbersWhicheverNameTheEntryUses)
{
    // Each of the adapter's three names matches it, and a match stores nothing new.
    for (const QString entry : {Ftdi.Path, Ftdi.ById, Ftdi.ByPath}) {
        PortMap map;
        map.setConfigured(9, entry);
        bool recorded = true;
        EXPECT_EQ(Names(ListSerialPorts(FakePortDiscovery({Ftdi}), map, &recorded)),
                  "COM9=/dev/ttyUSB0") << entry.toStdString();
        EXPECT_FALSE(recorded);
    }
    // An entry that names another number's default device moves it off that number.
    PortMap map;
    // ttyUSB0 claims 1, ttyS0's default, so ttyS0 takes 2, the lowest free number, and 2 is stored
    // with its device path.
    map.setConfigured(1, "/dev/ttyUSB0");
    EXPECT_EQ(Names(ListSerialPorts(FakePortDiscovery({BuiltIn0, Ftdi}), map)),
              "COM2=/dev/ttyS0 COM1=/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath(2), "/dev/ttyS0");
}

TEST(PortDiscoveryTest, AnEntryThatIsALinkToTheDeviceKeepsItsNumber)
{
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB0");
    QFile(device).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("plc");
    // The entry names a symbolic link; it matches because the found device is given by its
    // canonical path, the link's target.
    ASSERT_TRUE(QFile::link(device, link));
    PortMap map;
    map.setConfigured(7, link);
    const TSerialDevice found{QFileInfo(device).canonicalFilePath(), "", "", ""};
    EXPECT_EQ(ListSerialPorts(FakePortDiscovery({found}), map).value(0).Name, "COM7");
}

TEST(PortDiscoveryTest, NoDevicesGiveAnEmptyList)
{
    PortMap map;
    bool recorded = true;
    // With nothing to list, nothing is recorded either.
    EXPECT_TRUE(ListSerialPorts(FakePortDiscovery(), map, &recorded).isEmpty());
    EXPECT_FALSE(recorded);
}

TEST(PortDiscoveryTest, NewNumbersAreWrittenToConfigIniAtOnce)
{
    QTemporaryDir dir;
    // Points the program folder at a temporary directory so the file is written there, and clears
    // the shared map so earlier tests leave no numbers behind.
    ProgramFolder::SetPath(dir.path());
    PortMap::instance().clearConfigured();
    QString error;
    const QList<TListedPort> ports = DiscoverSerialPorts(FakePortDiscovery({Acm}), &error);
    EXPECT_TRUE(error.isEmpty());
    PortMap stored;
    // Reading the file back into a fresh map shows the number reached the file, not just memory.
    LoadPortMap(ConfigIniForReading(), stored);
    EXPECT_EQ(stored.configured(), (QMap<int, QString>{{1, Acm.ById}}));
    EXPECT_EQ(ports.value(0).Text(), "COM1 (/dev/ttyACM0: Board CDC, serial 42)");
    // Restores the shared state for the tests that follow.
    PortMap::instance().clearConfigured();
    ProgramFolder::SetPath(QString());
}

TEST(PortDiscoveryTest, PortNumberFromName)
{
    struct Case { const char* name; int number; };
    // A COM prefix in any case yields its number; the other names shown (LPT1, empty text and a
    // device path) all give 1.
    for (const Case& c : {Case{"COM3", 3}, Case{"com7", 7}, Case{"COM12", 12}, Case{"LPT1", 1}, Case{"", 1},
                          Case{"/dev/ttyS4", 1}}) {
        EXPECT_EQ(PortNumberFromName(c.name), c.number) << c.name;
    }
    try {
        PortNumberFromName("COMX");
        ADD_FAILURE() << "no error for COMX";
    } catch (const EConvertError& e) {
        // The error quotes only the part after COM.
        EXPECT_STREQ(e.what(), "'X' is not a valid integer value");
    }
}

TEST(PortDiscoveryTest, DescriptionsNameMakerProductAndSerial)
{
    struct Case { const char* maker; const char* product; const char* serial; const char* system; const char* want; };
    // Maker, product and serial combine when present; otherwise the system's description is used,
    // unless it only repeats the device name ttyS0, which gives empty text.
    for (const Case& c : {Case{"FTDI", "FT232R USB UART", "A10K", "FT232R USB UART",
                               "FTDI FT232R USB UART, serial A10K"},
                          Case{"", "", "", "ttyS0", ""},  // only the device's name again
                          Case{"", "", "", "Fintek UART", "Fintek UART"},
                          Case{"", "", "77", "ttyS0", "serial 77"}}) {
        EXPECT_EQ(DeviceDescription(c.maker, c.product, c.serial, c.system, "ttyS0"), c.want) << c.want;
    }
}

TEST(PortDiscoveryTest, DeviceLinksLeadFromTheDeviceToItsLink)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("by-id");
    const QString device = dir.filePath("ttyUSB0");
    QFile(device).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(device, dir.filePath("by-id/usb-B")));
    // Two links lead to one device and only usb-A is kept; usb-C points at a missing file and
    // yields no entry.
    ASSERT_TRUE(QFile::link(device, dir.filePath("by-id/usb-A")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("by-id/usb-C")));
    const QMap<QString, QString> links = DeviceLinks(dir.filePath("by-id"));
    EXPECT_EQ(links, (QMap<QString, QString>{{QFileInfo(device).canonicalFilePath(), dir.filePath("by-id/usb-A")}}));
    // A directory that does not exist gives an empty map.
    EXPECT_TRUE(DeviceLinks(dir.filePath("missing")).isEmpty());
}

} // namespace
} // namespace qv
