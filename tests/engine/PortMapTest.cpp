/*
 * Checks how PortMap turns COM numbers into device paths and back. An override wins over a
 * configured path, and a configured path wins over the default /dev/ttyS(n-1). Looking up an
 * unknown path records it under a free number, avoiding any numbers passed in as taken. Each test
 * gets its own fresh map from the fixture.
 */
#include "engine/PortMap.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class PortMapTest : public ::testing::Test {
protected:
    PortMap map;
};

TEST_F(PortMapTest, NumbersReachTheirDevicesOverrideFirstThenConfiguredThenDefault)
{
    map.setConfigured(5, "/dev/ttyUSB0");
    map.setConfigured(6, "/dev/ttyUSB1");
    map.setOverride(6, "/dev/pts/7");

    // With nothing set, COM1 maps to /dev/ttyS0, so number n gives /dev/ttyS(n-1); that is why
    // COM5 falls back to /dev/ttyS4 further down.
    EXPECT_EQ(map.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(map.devicePath(5), "/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath(6), "/dev/pts/7");
    EXPECT_EQ(map.displayName(5), "COM5 (/dev/ttyUSB0)");
    EXPECT_EQ(PortMap::portName(12), "COM12");

    map.clearOverrides();
    EXPECT_EQ(map.devicePath(6), "/dev/ttyUSB1");
    map.setConfigured(5, QString());
    EXPECT_EQ(map.devicePath(5), "/dev/ttyS4") << "an empty entry removes the mapping";
}

TEST_F(PortMapTest, PathsFindTheirNumbers)
{
    map.setConfigured(5, "/dev/ttyUSB0");
    map.setOverride(9, "/dev/pts/3");

    struct Case { const char* path; int number; };
    for (const Case& c : {Case{"/dev/ttyUSB0", 5}, Case{"/dev/pts/3", 9}, Case{"/dev/ttyS0", 1},
                          Case{"/dev/ttyS3", 4}}) {
        EXPECT_EQ(map.numberForPath(c.path), c.number) << c.path;
    }
    // Only COM5 is configured; finding paths that resolve by override or by default adds no entry.
    EXPECT_EQ(map.configured().size(), 1) << "known paths record nothing new";
}

TEST_F(PortMapTest, ANewPathIsRecordedUnderAFreeNumber)
{
    const int number = map.numberForPath("/dev/serial/by-id/usb-adapter");
    EXPECT_GE(number, 1);
    EXPECT_EQ(map.devicePath(number), "/dev/serial/by-id/usb-adapter");
    EXPECT_EQ(map.numberForPath("/dev/serial/by-id/usb-adapter"), number) << "asked again, the same number";

    const int other = map.numberForPath("/dev/ttyS01");
    // Only the default spelling /dev/ttyS1 maps back to 2, so this path gets a number of its own.
    EXPECT_NE(other, 2) << "a non-canonical spelling is not taken for /dev/ttyS1";
    EXPECT_EQ(map.devicePath(other), "/dev/ttyS01");
}

TEST_F(PortMapTest, ANewPathAvoidsTheNumbersOtherSidesTake)
{
    const int first = map.freeNumber();
    // The second argument lists numbers already taken; passing the very number freeNumber offered
    // forces a different choice.
    const int number = map.numberForPath("/dev/serial/by-id/usb-b", {first});
    EXPECT_NE(number, first);
    EXPECT_EQ(map.knownNumber("/dev/serial/by-id/usb-b"), number);
    EXPECT_FALSE(map.configured().contains(first)) << "the taken number still reaches its own device";
}

} // namespace
} // namespace qv
