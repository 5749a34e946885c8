#pragma once

// A port on a Linux terminal descriptor: a UART, a USB adapter, a
// pseudo-terminal, or a virtual side we publish ("pty:PATH"). The backend
// (PortBackend.h) acquires the device and hands over the descriptor. Received
// bytes are read on the main thread as soon as the descriptor is readable and
// kept in the driver's input queue, which grows as needed and never drops
// data; modem-status inputs are polled on the main thread. The driver's own
// output queue (TIOCOUTQ) tells the port when it has drained.

#include "engine/DtrDsrHandshake.h"
#include "engine/InBandDecoder.h"
#include "engine/InputQueue.h"
#include "engine/PortBackend.h"
#include "engine/PortDriver.h"
#include "engine/SerialPort.h"
#include "engine/Termios2.h"

#include <QString>

struct serial_icounter_struct;
class QSocketNotifier;
class QTimer;

namespace qv {

class TerminalDriver : public PortDriver {
public:
    // How often the modem-status inputs are sampled.
    static constexpr int ModemPollIntervalMs = 10;

    TerminalDriver(DevicePort& port, std::unique_ptr<PortBackend> backend);
    ~TerminalDriver() override;

    void open() override;
    void close() override;
    int read(char* buffer, int count) override;
    int write(const char* buffer, int count) override;
    void watchWritable(bool on) override;
    qint64 driverOutQueue() const override;
    void pauseReading(bool paused) override;
    bool hasModemLines() const override { return m_hasModemLines; }
    void setDTR(bool high) override;
    void setRTS(bool high) override;
    void setBreak(bool on) override;
    bool lineState(ModemLine line) const override;
    void purgeRead() override;
    void purgeWrite() override;
    void applySettings() override;
    qsizetype inQueue() const override { return m_input.size(); }

private:
    using PendingEvents = SerialPort::PendingEvents;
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
    InputQueue m_input;
    QSocketNotifier* m_notifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_modemTimer = nullptr;
    // > 0 while a notifier or timer callback runs, so that a close inside it
    // defers deleting the object that called.
    int m_callbackDepth = 0;
};

} // namespace qv
