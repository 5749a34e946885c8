/*
 * Tests for the device-name parser. Accepted names must split into the expected kind, path, host
 * and port, and IsDeviceName must agree with the parser. Rejected names must give one exact error
 * text each. Port numbers and "COMn (device)" display strings must not count as device names. Each
 * table row goes through ParseDeviceName on its own, and the name is streamed into every failure
 * message so a failing row can be found.
 */
#include "engine/DeviceAddress.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// One accepted name and what it must parse to: path is set only for local kinds (Device, Pty),
// while host and port are set only for network kinds, with "" and 0 elsewhere.
struct NameCase {
    const char* name;
    DeviceKind kind;
    const char* path;
    const char* host;
    int port;
};

TEST(DeviceAddressTest, NamesOfEachKind)
{
    // A bare absolute path is a Device even with ":" or "://" inside it, "pty:" is stripped to
    // leave the link path, the kind prefix matches in upper case too, and the brackets of an IPv6
    // host are removed.
    const NameCase cases[] = {
        {"/dev/ttyUSB0", DeviceKind::Device, "/dev/ttyUSB0", "", 0},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", DeviceKind::Device,
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "", 0},
        {"/tmp/odd:name", DeviceKind::Device, "/tmp/odd:name", "", 0},
        {"/tmp/a://b", DeviceKind::Device, "/tmp/a://b", "", 0},
        {"pty:/tmp/quorvane/DTE", DeviceKind::Pty, "/tmp/quorvane/DTE", "", 0},
        {"tcp://localhost:4001", DeviceKind::Tcp, "", "localhost", 4001},
        {"rfc2217://10.0.0.7:1", DeviceKind::Rfc2217, "", "10.0.0.7", 1},
        {"RFC2217://[fe80::1]:65535", DeviceKind::Rfc2217, "", "fe80::1", 65535},
    };
    for (const NameCase& c : cases) {
        const ParsedDeviceName parsed = ParseDeviceName(QString::fromLatin1(c.name));
        // Stops at the first unparsable name, because the field checks below would only add noise
        // for it.
        ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.address.kind, c.kind) << c.name;
        EXPECT_EQ(parsed.address.path, QString::fromLatin1(c.path)) << c.name;
        EXPECT_EQ(parsed.address.host, QString::fromLatin1(c.host)) << c.name;
        EXPECT_EQ(parsed.address.port, c.port) << c.name;
        EXPECT_TRUE(IsDeviceName(QString::fromLatin1(c.name))) << c.name;
    }
}

TEST(DeviceAddressTest, BadNamesSayWhy)
{
    // Each bad name is paired with the exact error text the parser must return, quoting the name
    // back.
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"", "No device given"},
        {"pty:", "'pty:' needs an absolute path for the link, as in pty:/tmp/quorvane/DTE"},
        {"pty:DTE", "'pty:DTE' needs an absolute path for the link, as in pty:/tmp/quorvane/DTE"},
        {"pty:/tmp/q/", "'pty:/tmp/q/' names a folder, not a link"},
        {"serial://host:1", "'serial://host:1': unknown kind of device 'serial://'"},
        {"tcp://host", "'tcp://host' needs host:port"},
        {"tcp://:4001", "'tcp://:4001' needs a host"},
        {"tcp://host:0", "'tcp://host:0': the port must be a number from 1 to 65535"},
        {"tcp://host:65536", "'tcp://host:65536': the port must be a number from 1 to 65535"},
        {"tcp://host:+80", "'tcp://host:+80': the port must be a number from 1 to 65535"},
        {"tcp://host:4001/x", "'tcp://host:4001/x' takes no path, only host:port"},
        {"tcp://fe80::1:4001", "'tcp://fe80::1:4001': write an IPv6 address in brackets, [address]:port"},
        {"rfc2217://[fe80::1]4001", "'rfc2217://[fe80::1]4001' needs [address]:port"},
    };
    for (const auto& c : cases) {
        const ParsedDeviceName parsed = ParseDeviceName(QString::fromLatin1(c.name));
        // Only the error text is compared; a name that parsed would leave it empty and fail here.
        EXPECT_EQ(parsed.error, QString::fromLatin1(c.error)) << c.name;
    }
}

TEST(DeviceAddressTest, PortNumbersAreNotDeviceNames)
{
    // Bare COM numbers, plain digits, padded text and display strings in the "COMn (device)" shape
    // that displayName builds in the port tests are all refused.
    for (const char* text : {"COM3", "3", " com12 ", "COM3 (/dev/ttyS2)", "COM9 (tcp://host:1)", "COM8 (pty:/tmp/q)"})
        EXPECT_FALSE(IsDeviceName(QString::fromLatin1(text))) << text;
}

} // namespace
} // namespace qv
