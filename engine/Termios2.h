#pragma once

// Terminal settings through the kernel's termios2 interface, which carries
// any bit rate (BOTHER) rather than only the standard B-constants. The kernel
// header that defines it clashes with glibc's <termios.h>, so it is confined
// to Termios2.cpp behind this plain interface. Every function returns 0 or an
// errno value.

namespace qv {

// The line as the port sets it and as the driver reports it back.
struct TtyLineConfig {
    unsigned baud = 9600;       // output and input rate
    int dataBits = 8;           // 5 to 8
    bool twoStopBits = false;
    char parity = 'N';          // 'N'one, 'O'dd, 'E'ven, 'M'ark, 'S'pace
    bool hardwareFlow = false;  // RTS/CTS by the driver
    bool xonXoffOut = false;    // output stops on XOFF from the device
    bool xonXoffIn = false;     // the driver sends XOFF/XON as its queue fills
    bool parityCheck = false;   // parity and framing errors are detected
    // Breaks and bad characters marked in the data (PARMRK). A line without
    // them (a pseudo-terminal) reads faster without the marks: the kernel
    // then passes its input on as a block instead of byte by byte.
    bool markLineConditions = true;
};

// The settings a device had before the port took it over, kept opaque.
struct TtySavedSettings {
    alignas(8) unsigned char raw[64];
};

int TtySaveSettings(int fd, TtySavedSettings* saved);
int TtyRestoreSettings(int fd, const TtySavedSettings* saved);

// Raw mode, with received breaks and line errors marked in the data when
// asked (PARMRK: FF 00 00 for a break, FF 00 c for a bad character, FF FF for
// a data byte FF), XON 17 / XOFF 19, then the given line settings.
int TtyApplyConfig(int fd, const TtyLineConfig* config);
// What the driver actually put into force.
int TtyReadConfig(int fd, TtyLineConfig* config);

// Discards the driver's input and/or output queue.
int TtyFlush(int fd, bool input, bool output);

} // namespace qv
