#pragma once

// The demo's far ends: a scripted terminal that types AT commands and a
// simulated modem that answers them, each on the master end of a
// pseudo-terminal pair whose other end the monitor opens as an ordinary
// serial device. They are not part of monitoring; the monitor sees them only
// as two devices that talk.
//
// Everything runs on the event loop: reads and writes are driven by socket
// notifiers and the pauses of the script by timers, so nothing waits.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace qv {

// One answer of the modem: the bytes, sent delayMs after the previous answer
// (or after the command that caused it).
struct DemoReply {
    int delayMs = 0;
    QByteArray bytes;

    bool operator==(const DemoReply&) const = default;
};

// A Hayes-style modem in verbose mode without echo, with a remote host to
// dial. In command mode each line ending in CR is a command (LF is ignored,
// letter case does not matter): AT, ATZ, AT&F, ATE0, ATH and ATH0 answer OK,
// ATI names the modem, AT+CSQ gives a signal quality that changes from call
// to call, ATD<number> connects, anything else beginning with AT is an
// ERROR and other lines are ignored. Online, each line goes to the host,
// which answers it; "exit" makes the host hang up and the modem report
// NO CARRIER.
class DemoModem {
public:
    QList<DemoReply> Receive(QByteArrayView bytes);
    bool Online() const { return m_online; }
    // Back to command mode with nothing half-received.
    void Reset();

private:
    QList<DemoReply> Command(const QByteArray& line);
    QList<DemoReply> HostLine(const QByteArray& line);

    QByteArray m_line;
    bool m_online = false;
    int m_signalIndex = 0;
};

// The terminal's script: what it types and how long it waits after each
// line, round and round. One round calls through every answer of the modem.
struct DemoStep {
    QByteArray text;    // sent with a CR
    int pauseAfterMs;
};
const QList<DemoStep>& DemoScript();

// The master end of a pseudo-terminal pair; the other end's device path is
// for the monitor. The slave stays open here as well, so the monitor can
// close and reopen its end without the pair going away. Writes are queued
// and written as the pair takes them; nothing is dropped.
class DemoPtyPair {
public:
    // Throws std::runtime_error when the pair cannot be created.
    DemoPtyPair();
    ~DemoPtyPair();
    DemoPtyPair(const DemoPtyPair&) = delete;
    DemoPtyPair& operator=(const DemoPtyPair&) = delete;

    QString DevicePath() const { return m_devicePath; }
    void Send(const QByteArray& bytes);
    // Drops what is queued and not yet written.
    void DropQueued() { m_queued.clear(); m_writable->setEnabled(false); }

    // Called with whatever the monitor wrote to the other end.
    std::function<void(const QByteArray&)> Received;

private:
    void onReadable();
    void onWritable();

    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    QByteArray m_queued;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
};

// The two peers on their pairs: the terminal on the DTE side's pair, the
// modem on the DCE side's. The terminal types only while SetRunning(true);
// each start begins the script from the top with the modem reset.
class DemoPeers {
public:
    DemoPeers();

    QString DteDevice() const { return m_dte.DevicePath(); }
    QString DceDevice() const { return m_dce.DevicePath(); }
    void SetRunning(bool running);
    bool Running() const { return m_running; }

private:
    void TypeNextStep();
    void QueueReplies(const QList<DemoReply>& replies);
    void SendNextReply();

    DemoPtyPair m_dte;
    DemoPtyPair m_dce;
    DemoModem m_modem;
    QTimer m_typing;
    QTimer m_answering;
    QList<DemoReply> m_replies;
    qsizetype m_step = 0;
    bool m_running = false;
};

} // namespace qv
