#pragma once

// A real ser2net serving a pseudo-terminal, for tests of network sides. The
// test is the remote serial device on the pty's master; ser2net opens the
// slave and offers it on two loopback ports: an RFC 2217 (Telnet) accepter
// and a raw TCP one. Both name the same device, which ser2net opens for one
// connection at a time (a second one gets "Port's device already in use"
// and is closed), so a test uses one of them at a time.
//
// Nothing is added to or taken from the bytes: ser2net 4 sends no banner
// unless given one and translates no line ends, and "local" makes it ignore
// the pty's missing modem lines. chardelay is off so small writes go out at
// once instead of waiting for more characters.

#include "engine/Termios2.h"
#include "tests/support/PtyCable.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

class Ser2Net {
public:
    static constexpr int StartTimeoutMs = 20000;

    Ser2Net()
    {
        if (!device.ok()) {
            m_error = QStringLiteral("no pseudo-terminal for the device");
            return;
        }
        const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        m_program = program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ser2net")) : program;
        if (m_program.isEmpty()) {
            m_error = QStringLiteral("ser2net is not installed (apt-get install ser2net)");
            return;
        }
        if (!pickPorts()) {
            m_error = QStringLiteral("no free TCP port on 127.0.0.1");
            return;
        }
        m_config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(m_config);
        if (!file.open(QIODevice::WriteOnly) || file.write(configText()) < 0) {
            m_error = QStringLiteral("cannot write ") + m_config;
            return;
        }
        file.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A test binary that dies takes its ser2net with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        Start();
    }

    // Starts (again, after Stop) on the same ports and device.
    void Start()
    {
        // -n: stay in the foreground, -d: log to standard output rather than
        // syslog, -u: no UUCP lock files in /var/lock.
        m_process.start(m_program, {QStringLiteral("-c"), m_config, QStringLiteral("-n"), QStringLiteral("-d"),
                                    QStringLiteral("-u")});
        if (!m_process.waitForStarted(StartTimeoutMs)) {
            m_error = QStringLiteral("ser2net did not start: ") + m_process.errorString();
            return;
        }
        m_error.clear();
        waitUntilListening();
    }
    ~Ser2Net() { Stop(); }
    Ser2Net(const Ser2Net&) = delete;
    Ser2Net& operator=(const Ser2Net&) = delete;

    // Empty when ser2net listens on both ports; else why not, with its output.
    QString error() const { return m_error; }
    bool ok() const { return m_error.isEmpty(); }

    // Kills ser2net: its connections are lost as with a network failure.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(StartTimeoutMs);
    }

    // The line settings ser2net gave the device, as the pty holds them.
    // Linux keeps no data size or parity on a pty (it forces 8 bits, no
    // parity); speed and stop bits are kept.
    TtyLineConfig DeviceSettings() const
    {
        TtyLineConfig config;
        TtyReadConfig(device.slave, &config);
        return config;
    }

    PtyCable device;
    quint16 rfc2217Port = 0;
    quint16 rawPort = 0;

private:
    QByteArray configText() const
    {
        const QByteArray connector = "serialdev," + device.slavePath.toLocal8Bit() + ",9600n81,local";
        const QByteArray options = "  options:\n    chardelay: false\n    mdns: false\n";
        return "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1," + QByteArray::number(rfc2217Port)
            + "\n  connector: " + connector + "\n" + options
            + "connection: &raw\n  accepter: tcp,127.0.0.1," + QByteArray::number(rawPort)
            + "\n  connector: " + connector + "\n" + options;
    }

    // Two distinct free ports: both are bound before either is released.
    bool pickPorts()
    {
        int sockets[2] = {-1, -1};
        quint16 ports[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            sockets[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            if (sockets[i] >= 0 && ::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                && ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &size) == 0)
                ports[i] = ntohs(address.sin_port);
        }
        for (int fd : sockets)
            if (fd >= 0)
                ::close(fd);
        rfc2217Port = ports[0];
        rawPort = ports[1];
        return rfc2217Port != 0 && rawPort != 0;
    }

    // Watches the kernel's socket table rather than connecting: a probe
    // connection would make ser2net open the device and keep it busy for a
    // moment after the probe closed.
    void waitUntilListening()
    {
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!(isListening(rfc2217Port) && isListening(rawPort))) {
            if (m_process.waitForFinished(20) || m_process.state() == QProcess::NotRunning) {
                m_error = QStringLiteral("ser2net stopped: ") + QString::fromLocal8Bit(m_process.readAll());
                return;
            }
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("ser2net did not listen within %1 s: ").arg(StartTimeoutMs / 1000)
                    + QString::fromLocal8Bit(m_process.readAll());
                return;
            }
        }
    }

    // Whether /proc/net/tcp has 127.0.0.1:port in state LISTEN (0A).
    static bool isListening(quint16 port)
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
                return true;
        }
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    QString m_program;
    QString m_config;
};

} // namespace qv::test
