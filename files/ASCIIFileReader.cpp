#include "files/ASCIIFileReader.h"

#include "files/TextEncoding.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr qint64 ReadBlockSize = 64 * 1024;

// Sharing is kept with open-file-description locks on marker bytes far past
// any real data: each holder takes a shared lock on the markers of what it
// does and what it denies; an opener tests the opposite markers.
enum SharingMarker : qint64 { MarkReads, MarkWrites, MarkDeniesRead, MarkDeniesWrite };
constexpr qint64 MarkerBase = INT64_MAX - 16;

struct flock MarkerLock(short type, SharingMarker marker)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = MarkerBase + marker;
    lock.l_len = 1;
    return lock;
}

bool LockMarker(int fd, SharingMarker marker)
{
    struct flock lock = MarkerLock(F_RDLCK, marker);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when another open file holds the marker.
bool MarkerHeldElsewhere(int fd, SharingMarker marker)
{
    struct flock lock = MarkerLock(F_WRLCK, marker);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

QString SystemError(int error)
{
    return qt_error_string(error);
}

} // namespace

TASCIIFileReader::~TASCIIFileReader()
{
    try {
        Close();
    } catch (const EASCIIFileError&) {
        // Nobody is left to tell; the bytes were handed to the system already.
    }
}

void TASCIIFileReader::SetFileName(const QString& fileName)
{
    Close();
    m_fileName = fileName;
}

void TASCIIFileReader::SetOpenMode(TOpenMode mode)
{
    Close();
    m_openMode = mode;
}

void TASCIIFileReader::SetShareMode(TShareMode mode)
{
    Close();
    m_shareMode = mode;
}

void TASCIIFileReader::SetActive(bool active)
{
    if (active && !Active())
        Open();
    else if (!active)
        Close();
}

void TASCIIFileReader::Open()
{
    m_openError.clear();
    int flags = O_CLOEXEC;
    bool reads = true;
    bool writes = true;
    switch (m_openMode) {
    case omCreateWrite: flags |= O_RDWR | O_CREAT; break;
    case omRead: flags |= O_RDONLY; writes = false; break;
    case omWrite: flags |= O_WRONLY; reads = false; break;
    case omReadWrite: flags |= O_RDWR; break;
    }
    const QByteArray path = QFile::encodeName(m_fileName);
    int fd;
    do {
        fd = ::open(path.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_openError = SystemError(errno);
        return;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        m_openError = SystemError(EISDIR);
        return;
    }
    m_fd = fd;
    m_pos = 0;
    DropReadBuffer();
    if (!AcquireSharing(path, reads, writes)) {
        // The markers taken on the way must go with the refused file, or
        // they would keep refusing others after the holder has closed.
        ReleaseLockTwin();
        ::close(m_fd);
        m_fd = -1;
        m_openError = QStringLiteral("Locked by another program");
    }
}

bool TASCIIFileReader::AcquireSharing(const QByteArray& path, bool reads, bool writes)
{
    const bool deniesRead = m_shareMode == smExclusive || m_shareMode == smDenyRead;
    const bool deniesWrite = m_shareMode == smExclusive || m_shareMode == smDenyWrite;
    // Shared locks need read access; a write-only file registers through a
    // second, read-only descriptor of the same file when it can have one.
    int lockFd = m_fd;
    if (!reads) {
        lockFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (lockFd < 0)
            lockFd = m_fd;
        else
            m_lockFd = lockFd;
    }
    // Take our own markers first and test the others' after, so that two
    // openers racing each other can both be refused but never both admitted.
    if (reads)
        LockMarker(lockFd, MarkReads);
    if (writes)
        LockMarker(lockFd, MarkWrites);
    if (deniesRead)
        LockMarker(lockFd, MarkDeniesRead);
    if (deniesWrite)
        LockMarker(lockFd, MarkDeniesWrite);
    return !(reads && MarkerHeldElsewhere(lockFd, MarkDeniesRead))
        && !(writes && MarkerHeldElsewhere(lockFd, MarkDeniesWrite))
        && !(deniesRead && MarkerHeldElsewhere(lockFd, MarkReads))
        && !(deniesWrite && MarkerHeldElsewhere(lockFd, MarkWrites));
}

void TASCIIFileReader::ReleaseLockTwin()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void TASCIIFileReader::Close()
{
    ReleaseLockTwin();
    if (!Active())
        return;
    const int fd = m_fd;
    // The open mode cannot change while the file is open.
    const bool flush = m_openMode != omRead;
    m_fd = -1;
    m_pos = 0;
    DropReadBuffer();
    const bool synced = !flush || fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        throw EASCIIFileError(QStringLiteral("Unable to write to file %1: %2")
                                  .arg(m_fileName, SystemError(syncError)));
}

bool TASCIIFileReader::Eof() const
{
    return !Active() || m_pos >= Size();
}

qint64 TASCIIFileReader::Size() const
{
    if (!Active())
        return 0;
    struct stat info {};
    if (fstat(m_fd, &info) != 0)
        return 0;
    return info.st_size;
}

QString TASCIIFileReader::Named(const char* before, const char* after) const
{
    return QString::fromLatin1(before) + m_fileName + QString::fromLatin1(after);
}

void TASCIIFileReader::Reset()
{
    if (!Active())
        throw EASCIIFileError(Named("File ", " not open for reading."));
    if (m_openMode == omCreateWrite || m_openMode == omWrite)
        throw EASCIIFileError(Named("File ", " open for writing only."));
    m_pos = 0;
}

void TASCIIFileReader::Rewrite()
{
    if (!Active())
        throw EASCIIFileError(Named("File ", " not open for writing."));
    if (m_openMode == omRead)
        throw EASCIIFileError(Named("File ", " open for reading only."));
    m_pos = 0;
    Truncate();
}

void TASCIIFileReader::Truncate()
{
    if (!Active())
        throw EASCIIFileError(Named("File ", " not open."));
    DropReadBuffer();
    int result;
    do {
        result = ftruncate(m_fd, m_pos);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw EASCIIFileError(SystemError(errno));
}

QString TASCIIFileReader::ReadLn()
{
    QByteArray line;
    if (!Active())
        return {};
    const qint64 start = m_pos;
    for (;;) {
        const qint64 bufferEnd = m_bufferStart + m_buffer.size();
        if (m_pos < m_bufferStart || m_pos >= bufferEnd) {
            m_buffer.resize(ReadBlockSize);
            ssize_t got;
            do {
                got = pread(m_fd, m_buffer.data(), ReadBlockSize, m_pos);
            } while (got < 0 && errno == EINTR);
            const int readError = got < 0 ? errno : 0;
            m_buffer.resize(got > 0 ? got : 0);
            m_bufferStart = m_pos;
            if (got < 0) {
                // Nothing of the line is taken, so a caller reading to the
                // end stops here instead of getting empty lines for ever.
                m_pos = start;
                DropReadBuffer();
                throw EASCIIFileError(QStringLiteral("Unable to read file %1: %2")
                                          .arg(m_fileName, SystemError(readError)));
            }
            if (got == 0)
                break; // end of file
            continue;
        }
        const qsizetype from = m_pos - m_bufferStart;
        const qsizetype lf = m_buffer.indexOf('\n', from);
        if (lf < 0) {
            line.append(m_buffer.constData() + from, m_buffer.size() - from);
            m_pos = bufferEnd;
            continue;
        }
        line.append(m_buffer.constData() + from, lf - from + 1);
        m_pos = m_bufferStart + lf + 1;
        if (line.size() >= 2 && line.at(line.size() - 2) == '\r') {
            line.chop(2);
            break;
        }
    }
    return FileTextFromBytes(line);
}

void TASCIIFileReader::WriteText(QAnyStringView text)
{
    if (!Active() || text.isEmpty())
        return;
    // ASCII text (received data) is written as it is, without a copy.
    QByteArray storage;
    WriteBytes(FileTextBytes(text, storage));
}

void TASCIIFileReader::WriteBytes(QByteArrayView bytes)
{
    if (!Active() || bytes.isEmpty())
        return;
    DropReadBuffer();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = pwrite(m_fd, bytes.data() + done, size_t(bytes.size() - done), m_pos);
        if (put <= 0) {
            if (put < 0 && errno == EINTR)
                continue;
            if (put == 0)
                errno = ENOSPC;
            throw EASCIIFileError(QStringLiteral("Unable to write to file %1: %2")
                                      .arg(m_fileName, SystemError(errno)));
        }
        done += put;
        m_pos += put;
    }
}

} // namespace qv
