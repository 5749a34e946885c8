/*
 * Opens a pseudo-terminal pair, keeps both ends open, and links a user-chosen path to the slave so
 * another program can open it. open() creates and unlocks the master, opens the slave, makes it
 * raw, sets the master non-blocking and then calls publish() to place the link; the master
 * descriptor is returned for the caller to work on. Any failure after the master exists goes
 * through close(), which removes the link only if it still points at our slave and then closes
 * both descriptors.
 */
#include "engine/PtyBackend.h"

#include "engine/PortTypes.h"
#include "engine/SystemError.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// A link into /dev/pts whose terminal no longer exists: what a run that
// ended without closing leaves behind.
bool isStaleLink(const QByteArray& path)
{
    char target[4096];
    // readlink does not terminate its result, so one byte is kept free for the '\0' written below.
    const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    struct stat info;
    // Stale only when the target lies under /dev/pts/ and stat fails with ENOENT; any other stat
    // failure, such as a permission error, keeps the file in place.
    return std::strncmp(target, "/dev/pts/", 9) == 0 && ::stat(target, &info) != 0 && errno == ENOENT;
}

} // namespace

PtyBackend::~PtyBackend()
{
    // Releases the descriptors and the link even when the owner never called close().
    close();
}

int PtyBackend::open(const QString& displayName)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        FailCantOpen(displayName, errno);
    // Stored at once so that the catch below can release it through close().
    m_master = master;
    try {
        char name[128];
        // ptsname_r fills name with the slave's path, such as /dev/pts/7.
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
            FailCantOpen(displayName, errno);
        m_slavePath = QString::fromLocal8Bit(name);
        // O_NOCTTY keeps the slave from becoming our controlling terminal.
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_slave < 0)
            FailCantOpen(displayName, errno);
        // Raw until the program sets what it wants: an echo would send the
        // device's bytes straight back to it.
        struct termios raw;
        if (::tcgetattr(m_slave, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_slave, TCSANOW, &raw);
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        publish(displayName);
    } catch (...) {
        // m_published is set only after the symlink succeeds, so a failing publish() never makes
        // close() touch a file that was already at the path.
        close();
        throw;
    }
    return master;
}

void PtyBackend::publish(const QString& displayName)
{
    const QByteArray link = m_linkPath.toLocal8Bit();
    struct stat info;
    // lstat examines the link itself, not what it points to.
    if (::lstat(link.constData(), &info) == 0) {
        if (!isStaleLink(link))
            FailCantOpen(displayName, QStringLiteral("%1 already exists and is not a link this program left behind; "
                                                     "remove it or choose another path").arg(m_linkPath));
        ::unlink(link.constData());
    }
    const QString folder = QFileInfo(m_linkPath).absolutePath();
    if (!QDir().mkpath(folder))
        FailCantOpen(displayName, QStringLiteral("can't create the folder %1").arg(folder));
    if (::symlink(m_slavePath.toLocal8Bit().constData(), link.constData()) != 0) {
        const int error = errno;
        FailCantOpen(displayName, QStringLiteral("can't create the link %1 (%2)").arg(m_linkPath, ErrorNumberText(error)));
    }
    m_published = true;
}

void PtyBackend::close()
{
    if (m_published) {
        // Only our own link: someone may have put another file there since.
        char target[4096];
        const QByteArray link = m_linkPath.toLocal8Bit();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        // Compares the whole target with our slave path; a link now pointing at another terminal
        // is left alone.
        if (n > 0 && QByteArray(target, n) == m_slavePath.toLocal8Bit())
            ::unlink(link.constData());
        m_published = false;
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // -1 marks both as closed, so a second close(), as from the destructor, does nothing.
    m_slave = m_master = -1;
    m_slavePath.clear();
}

} // namespace qv
