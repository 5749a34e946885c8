/*
 * Translates between the plain TtyLineConfig and TtySavedSettings structs and the kernel's
 * termios2 record, which it reads and writes with the TCGETS2 and TCSETS2 ioctls. Saving copies
 * the whole record into an opaque byte buffer, and restoring writes it back unchanged. Applying a
 * config first reads the current record and edits only the flags it owns, so other settings
 * survive. Reading a config decodes the same flags back.
 */
#include "engine/Termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// The saved buffer must hold the whole record, or the memcpy calls in save and restore would run
// past it.
static_assert(sizeof(termios2) <= sizeof(TtySavedSettings::raw));

int getSettings(int fd, termios2* tio)
{
    return ioctl(fd, TCGETS2, tio) == 0 ? 0 : errno;
}

int setSettings(int fd, const termios2* tio)
{
    return ioctl(fd, TCSETS2, tio) == 0 ? 0 : errno;
}

// Any count other than 5, 6 or 7 falls back to 8 data bits, invalid values such as 4 or 9
// included.
tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Masking with CSIZE leaves one of four values, and the default covers CS8.
int dataBitsOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

} // namespace

int TtySaveSettings(int fd, TtySavedSettings* saved)
{
    termios2 tio;
    if (int error = getSettings(fd, &tio))
        return error;
    std::memcpy(saved->raw, &tio, sizeof tio);
    return 0;
}

int TtyRestoreSettings(int fd, const TtySavedSettings* saved)
{
    termios2 tio;
    std::memcpy(&tio, saved->raw, sizeof tio);
    return setSettings(fd, &tio);
}

int TtyApplyConfig(int fd, const TtyLineConfig* config)
{
    termios2 tio;
    if (int error = getSettings(fd, &tio))
        return error;

    // Raw input; breaks and bad characters arrive marked in-band, so BRKINT
    // (which would flush and signal) and ISTRIP (which would mangle the
    // markers) stay off.
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL
                             | IUCLC | IXON | IXOFF | IXANY | IMAXBEL | INPCK);
    if (config->markLineConditions)
        tio.c_iflag |= PARMRK;
    if (config->parityCheck)
        tio.c_iflag |= INPCK;
    if (config->xonXoffOut)
        tio.c_iflag |= IXON;
    if (config->xonXoffIn)
        tio.c_iflag |= IXOFF;
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);

    // Clearing both speed fields and setting BOTHER for output and input (shifted by IBSHIFT)
    // makes the kernel use c_ispeed and c_ospeed as exact rates. A rate such as 250000, which has
    // no B-constant, then works.
    tio.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD
                             | CMSPAR | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT) | sizeFlag(config->dataBits);
    tio.c_ispeed = config->baud;
    tio.c_ospeed = config->baud;
    if (config->twoStopBits)
        tio.c_cflag |= CSTOPB;
    switch (config->parity) {
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'E': tio.c_cflag |= PARENB; break;
    // With CMSPAR, PARODD selects a parity bit that is always 1 (mark); without PARODD it is
    // always 0 (space). TtyReadConfig decodes the flags the same way.
    case 'M': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (config->hardwareFlow)
        tio.c_cflag |= CRTSCTS;

    tio.c_cc[VMIN] = 1;     // with O_NONBLOCK, a read of 0 then means hang-up
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VSTART] = 17;
    tio.c_cc[VSTOP] = 19;
    return setSettings(fd, &tio);
}

int TtyReadConfig(int fd, TtyLineConfig* config)
{
    termios2 tio;
    if (int error = getSettings(fd, &tio))
        return error;
    // Only the output rate is read back, because TtyApplyConfig always sets input and output to
    // the same rate.
    config->baud = tio.c_ospeed;
    config->dataBits = dataBitsOf(tio.c_cflag);
    config->twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    if (!(tio.c_cflag & PARENB))
        config->parity = 'N';
    else if (tio.c_cflag & CMSPAR)
        config->parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
    else
        config->parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
    config->hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    config->xonXoffOut = (tio.c_iflag & IXON) != 0;
    config->xonXoffIn = (tio.c_iflag & IXOFF) != 0;
    config->parityCheck = (tio.c_iflag & INPCK) != 0;
    config->markLineConditions = (tio.c_iflag & PARMRK) != 0;
    return 0;
}

// With both flags false it returns 0 without calling the driver. For example, input only selects
// TCIFLUSH.
int TtyFlush(int fd, bool input, bool output)
{
    if (!input && !output)
        return 0;
    const int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return ioctl(fd, TCFLSH, queue) == 0 ? 0 : errno;
}

} // namespace qv
