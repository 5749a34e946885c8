#pragma once

// How a terminal driver gets its descriptor: a backend acquires the device (a
// device file, or a pseudo-terminal pair it publishes), hands over a terminal
// descriptor to read, write and configure, and gives the device back at
// close. TerminalDriver does the rest, the same for both.

#include <QString>

#include <memory>

namespace qv {

class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Acquires the device and returns its descriptor (non-blocking, not
    // inherited). Throws EVaCommError naming the port by displayName and
    // leaves nothing behind.
    virtual int open(const QString& displayName) = 0;
    // Gives the device back as it was found and closes the descriptor.
    virtual void close() = 0;
    // The line settings belong to a program on the far end (a virtual side):
    // the port leaves them alone and reports the program's changes.
    virtual bool farEndSetsLine() const { return false; }
};

// "Can't open specified device COM5 (/dev/ttyUSB0) (Error 2, No such file or
// directory)", with a clearer text for a device another program holds.
[[noreturn]] void FailCantOpen(const QString& displayName, int error);
// "Can't open specified device COM5 (pty:/tmp/x): <reason>".
[[noreturn]] void FailCantOpen(const QString& displayName, const QString& reason);

} // namespace qv
