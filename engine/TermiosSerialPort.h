#pragma once

// A serial port on a Linux terminal descriptor: a UART, a USB adapter, a
// pseudo-terminal, or a virtual side we publish ("pty:PATH"). The device name
// for PortNum comes from PortMap; the backend made for it (PortBackend.h)
// acquires the device at Open. Received bytes
// are read on the main thread as soon as the descriptor is readable and kept
// in the port's own input queue, which grows as needed and never drops data;
// modem-status inputs are polled on the main thread. Output goes out through
// the port's queue as the descriptor becomes writable; the driver's own
// output queue (TIOCOUTQ) tells when it has drained, for OnTxEmpty.

#include "engine/DtrDsrHandshake.h"
#include "engine/InBandDecoder.h"
#include "engine/PortBackend.h"
#include "engine/SerialPort.h"
#include "engine/Termios2.h"

#include <QByteArray>
#include <QString>

struct serial_icounter_struct;
class QSocketNotifier;
class QTimer;

namespace qv {

class TermiosSerialPort : public SerialPort {
public:
    // How often the modem-status inputs are sampled.
    static constexpr int ModemPollIntervalMs = 10;

    TermiosSerialPort();
    // Closes the port without reporting OnClose.
    ~TermiosSerialPort() override;

    // The device file of the open port; empty while closed.
    QString OpenDevicePath() const { return m_devicePath; }
    // Whether the open device has modem-status lines (a pseudo-terminal has
    // none: its lines read low and never change).
    bool HasModemLines() const { return m_hasModemLines; }
    // Bytes waiting in the input queue.
    qsizetype InQueue() const { return m_input.size() - m_inputPos; }

    // Why the line parameters cannot be set on any Linux device, or an empty
    // string when they can: "4 data bits", "1.5 stop bits with 8 data bits".
    static QString UnsupportedLineSettings(TVaDatabits databits, TVaStopbits stopbits);

protected:
    bool isOpen() const override { return m_fd >= 0; }
    void doOpen() override;
    void doClose() override;
    int doRead(char* buffer, int count) override;
    int doWrite(const char* buffer, int count) override;
    void doWatchWritable(bool on) override;
    qint64 doDriverOutQueue() const override;
    void doPauseReading(bool paused) override;
    bool doHasModemLines() const override { return m_hasModemLines; }
    void doSetDTR(bool high) override;
    void doSetRTS(bool high) override;
    void doSetBreak(bool on) override;
    bool doLineState(ModemLine line) const override;
    void doPurgeRead() override;
    void doPurgeWrite() override;
    void applySettings() override;

private:
    // The driver's error counters that become OnError flags.
    struct Counters {
        Counters() = default;
        explicit Counters(const serial_icounter_struct& counts);
        int frame = 0, overrun = 0, parity = 0, bufOverrun = 0;
    };

    [[noreturn]] void fail(const QString& message) const;
    // "<what> (<error number>), <error text>".
    [[noreturn]] void failErrno(const char* what, int error) const;
    TtyLineConfig lineConfig() const;
    void configureLine();
    void configureFarEnd(TtyLineConfig wanted);
    void followFarEndLine();
    void setControlLines();
    bool setModemBits(int bits, bool high);
    void startWatching();
    void stopWatching();
    void releaseDevice();

    void onReadable();
    void onModemTimer();
    int pollModemLines(PendingEvents& events);
    unsigned counterErrors(int badCharacters);
    void acceptReceived(QByteArray data, PendingEvents& events);
    void updateInputHandshake();
    void reportDisconnect(int error, bool endOfFile, const char* what = "Read error");
    bool dsrHigh() const;

    std::unique_ptr<PortBackend> m_backend;
    int m_fd = -1;
    quint64 m_session = 0;          // counts opens, to notice a close/re-open in a handler
    QString m_devicePath;
    bool m_pseudoTerminal = false;
    bool m_farEndSetsLine = false;  // a virtual side: the far end's program sets the line
    bool m_hasModemLines = false;
    bool m_hasCounters = false;
    bool m_breakOn = false;
    bool m_dtrHigh = false;
    int m_modemBits = 0;
    Counters m_counters;
    TtyLineConfig m_appliedConfig;
    TVaControlDtr m_appliedControlDtr = dtrDisabled;
    TVaControlRts m_appliedControlRts = rtsDisabled;
    DtrDsrHandshake m_handshake;
    InBandDecoder m_decoder;
    QByteArray m_input;             // received bytes; those before m_inputPos are read
    qsizetype m_inputPos = 0;
    QSocketNotifier* m_notifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_modemTimer = nullptr;
    // > 0 while a notifier or timer callback runs, so that a close inside it
    // defers deleting the object that called.
    int m_callbackDepth = 0;
};

} // namespace qv
