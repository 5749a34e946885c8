#pragma once

// A small line-oriented file: the capture file while it is written, and any
// text file read line by line. Lines end in CR LF only; a lone CR or LF is
// part of the line. Text is 8-bit in the locale's encoding; a line that is
// not valid in it reads as Latin-1 (files/TextEncoding.h).
//
// Writes go straight to the file through the system (no buffering of our
// own); closing a file that was open for writing flushes it to disk, so what
// has been written survives a crash of the program.
//
// Sharing is kept among the program's own instances by advisory locks: an
// opener is refused when its access (read, write) is denied by a holder's
// ShareMode, or when its own ShareMode denies what a holder already does.
// Programs that take no such locks are not stopped.

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <string>

namespace qv {

enum TOpenMode { omCreateWrite, omRead, omWrite, omReadWrite };
enum TShareMode { smCompat, smExclusive, smDenyWrite, smDenyRead, smDenyNone };

// A file operation that cannot be done; the message names the file.
class EASCIIFileError : public std::runtime_error {
public:
    explicit EASCIIFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class TASCIIFileReader {
public:
    TASCIIFileReader() = default;
    ~TASCIIFileReader();
    TASCIIFileReader(const TASCIIFileReader&) = delete;
    TASCIIFileReader& operator=(const TASCIIFileReader&) = delete;

    // Assigning any of these three closes an open file first.
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName);
    TOpenMode OpenMode() const { return m_openMode; }
    void SetOpenMode(TOpenMode mode);
    TShareMode ShareMode() const { return m_shareMode; }
    void SetShareMode(TShareMode mode);

    // Opening never throws: a file that cannot be opened leaves the
    // component closed, and OpenError() tells why.
    bool Active() const { return m_fd >= 0; }
    void SetActive(bool active);
    // The system's reason for the last failed open; empty after a good one.
    const QString& OpenError() const { return m_openError; }

    // True when closed or when the position is at or beyond the end.
    bool Eof() const;
    qint64 Size() const;
    qint64 Position() const { return Active() ? m_pos : 0; }

    void Reset();
    void Rewrite();
    void Truncate();
    // The text up to the next CR LF (which is consumed), or the rest of the
    // file; empty when closed. Throws EASCIIFileError with the system's
    // reason when the file cannot be read (a device gone); the position
    // then stays where it was.
    QString ReadLn();
    // Writes the text's bytes in the locale's encoding at the position;
    // nothing when closed. Throws EASCIIFileError with the system's reason
    // when the system refuses the write; the bytes it accepted before that
    // stay written.
    void WriteText(QAnyStringView text);
    // The same for bytes already encoded.
    void WriteBytes(QByteArrayView bytes);

private:
    void Open();
    void Close();
    bool AcquireSharing(const QByteArray& path, bool reads, bool writes);
    void ReleaseLockTwin();
    QString Named(const char* before, const char* after) const;
    void DropReadBuffer() { m_buffer.clear(); }

    QString m_fileName;
    TOpenMode m_openMode = omReadWrite;
    TShareMode m_shareMode = smDenyNone;
    int m_fd = -1;
    int m_lockFd = -1; // read-only twin holding a write-only file's locks
    qint64 m_pos = 0;
    // Bytes read ahead by ReadLn, starting at file offset m_bufferStart.
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    QString m_openError;
};

} // namespace qv
