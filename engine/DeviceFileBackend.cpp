#include "engine/DeviceFileBackend.h"

#include "engine/PortTypes.h"
#include "engine/SystemError.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

DeviceFileBackend::~DeviceFileBackend()
{
    close();
}

// Open, lock, save, exclusive: TIOCEXCL alone would let two programs race
// between their opens, the lock does not.
int DeviceFileBackend::open(const QString& displayName)
{
    const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        FailCantOpen(displayName, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        FailCantOpen(displayName, error);
    }
    if (int error = TtySaveSettings(fd, &m_savedSettings)) {
        ::close(fd);
        // ENOTTY: the path names something other than a terminal.
        if (error == ENOTTY)
            FailCantOpen(displayName, error);
        throw EVaCommError(ErrnoMessage("Error reading dcb", error).toStdString());
    }
    // Other programs may not open the device while we hold it (root still can).
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    return fd;
}

void DeviceFileBackend::close()
{
    if (m_fd < 0)
        return;
    TtyRestoreSettings(m_fd, &m_savedSettings);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);              // also drops the flock
    m_fd = -1;
}

} // namespace qv
