#pragma once

// A pseudo-terminal pair standing for a serial cable: the program opens the
// slave by its path, the test is the device on the master. The master does
// not block, and neither end is inherited by a program the test starts.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace qv::test {

class PtyCable {
public:
    PtyCable()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            master = slave = -1;
            return;
        }
        slavePath = QString::fromLocal8Bit(name);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    }
    ~PtyCable()
    {
        CloseMaster();
        if (slave >= 0)
            ::close(slave);
    }
    PtyCable(const PtyCable&) = delete;
    PtyCable& operator=(const PtyCable&) = delete;

    bool ok() const { return master >= 0; }

    // The device goes away.
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    // Writes everything at the device's end, letting the event loop run
    // while the pty is full; false when the time ran out first.
    bool Write(const QByteArray& data, int timeoutMs = 10000)
    {
        qsizetype done = 0;
        const QDeadlineTimer deadline(timeoutMs);
        while (done < data.size() && !deadline.hasExpired()) {
            const ssize_t n = ::write(master, data.constData() + done, size_t(data.size() - done));
            if (n > 0)
                done += n;
            QCoreApplication::processEvents();
            if (n <= 0)
                ::poll(nullptr, 0, 1);
        }
        return done == data.size();
    }

    // Reads at the device's end until `count` bytes came or the time is up.
    QByteArray Read(qsizetype count, int timeoutMs = 5000)
    {
        QByteArray data;
        const QDeadlineTimer deadline(timeoutMs);
        char chunk[4096];
        while (data.size() < count && !deadline.hasExpired()) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 10) > 0) {
                const ssize_t n = ::read(master, chunk, sizeof chunk);
                if (n > 0)
                    data.append(chunk, n);
            }
        }
        return data;
    }

    // Reads at the device's end, letting the event loop run (the program's
    // output goes out from there), until `count` bytes came or the time is up.
    QByteArray Receive(qsizetype count, int timeoutMs = 10000)
    {
        QByteArray data;
        const QDeadlineTimer deadline(timeoutMs);
        char chunk[65536];
        while (data.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ssize_t n;
            while ((n = ::read(master, chunk, sizeof chunk)) > 0)
                data.append(chunk, n);
            if (data.size() < count)
                ::poll(nullptr, 0, 1);
        }
        return data;
    }

    int master = -1;
    int slave = -1;
    QString slavePath;
};

} // namespace qv::test
