#pragma once

// What a device name in the port map (or --port, or the port field) means.
// The name alone decides which backend opens the side (PortBackend.h).

#include <QString>

namespace qv {

enum class DeviceKind {
    Device,     // a terminal device file: /dev/ttyUSB0, /dev/serial/by-id/...
    Pty,        // "pty:PATH": a pseudo-terminal we create and publish at PATH
    Rfc2217,    // "rfc2217://host:port": a network port with line control
    Tcp,        // "tcp://host:port": a raw network socket
};

struct DeviceAddress {
    DeviceKind kind = DeviceKind::Device;
    QString path;       // Device: the device file; Pty: where the link goes
    QString host;       // network kinds: a name, an IPv4 address or an IPv6 one without brackets
    int port = 0;       // network kinds: 1 to 65535
};

// A parsed name, or why it is not one (error is then non-empty).
struct ParsedDeviceName {
    DeviceAddress address;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// "pty:PATH" needs an absolute PATH; "scheme://" names take "host:port" or
// "[v6]:port" and no path; any other scheme is an error rather than a file
// name; everything else names a device file.
ParsedDeviceName ParseDeviceName(const QString& name);

// Whether typed text is a device name rather than a port number ("COM3",
// "3"): a path, "pty:..." or "scheme://...".
bool IsDeviceName(const QString& text);

} // namespace qv
