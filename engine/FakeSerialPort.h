#pragma once

// A scripted serial port for tests: a test injects what a device would send
// (bytes, modem-line changes, breaks, line errors, failures) and observes what
// the program did to the port (writes, DTR/RTS levels, breaks, purges).

#include "engine/SerialPort.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <string>

namespace qv {

class FakeSerialPort : public SerialPort {
public:
    // --- Scripting the device side.
    // Queues bytes and reports them as one wake-up (OnRxChar with the count);
    // while reading is paused they wait and are reported on resuming.
    void InjectBytes(const QByteArray& bytes);
    // Queues bytes without reporting them.
    void QueueBytes(const QByteArray& bytes) { m_input += bytes; }
    // Changes a modem-status input; reports the change when the level moves.
    void SetLine(ModemLine line, bool high);
    // Reports a received break (OnBreak).
    void InjectBreak();
    // Reports line errors (OnError with the flag set).
    void InjectErrors(unsigned errors);
    // Reports any combination of events as one wake-up.
    void InjectEvents(const PendingEvents& events) { dispatchEvents(events); }

    // The next Open() fails with this message.
    void FailNextOpen(const std::string& message) { m_openFailure = message; }
    // Writes accept at most this many bytes per call (-1: all); 0 plays a
    // receiver that takes nothing until the limit is lifted.
    void LimitWrites(int maxBytes) { m_writeLimit = maxBytes; }
    // Whether the port waits for the device to become writable.
    bool WantsWrite() const { return m_wantsWrite; }
    // The device can take more: the port sends what it has queued.
    void Writable() { if (m_open && m_wantsWrite) outputReady(); }
    // Bytes the driver still holds, as the port sees it (0 unless set).
    void SetDriverOutQueue(qint64 bytes) { m_driverOutQueue = bytes; }
    // Reads hand out at most this many bytes per call (-1: all asked for).
    void LimitReads(int maxBytes) { m_readLimit = maxBytes; }

    // --- What the program did.
    QByteArray written;             // every byte written while open
    QList<int> writeSizes;          // the size of each WriteBuf call
    QList<bool> dtrLog, rtsLog;     // every SetDTR / SetRTS on the open port
    QList<bool> breakLog;           // every SetBreak on the open port
    bool dtr = false, rts = false, breakOn = false;
    int openCount = 0, closeCount = 0, purgeReadCount = 0, purgeWriteCount = 0;
    int appliedSettingsCount = 0;
    int pendingInput() const { return int(m_input.size()); }

protected:
    bool isOpen() const override { return m_open; }
    void doOpen() override;
    void doClose() override;
    int doRead(char* buffer, int count) override;
    int doWrite(const char* buffer, int count) override;
    void doWatchWritable(bool on) override { m_wantsWrite = on; }
    qint64 doDriverOutQueue() const override { return m_driverOutQueue; }
    void doPauseReading(bool paused) override;
    void doSetDTR(bool high) override;
    void doSetRTS(bool high) override;
    void doSetBreak(bool on) override;
    bool doLineState(ModemLine line) const override;
    void doPurgeRead() override;
    void doPurgeWrite() override;
    void applySettings() override { ++appliedSettingsCount; }

private:
    bool m_open = false;
    QByteArray m_input;
    bool m_lines[5] = {};
    std::optional<std::string> m_openFailure;
    int m_writeLimit = -1;
    int m_readLimit = -1;
    bool m_wantsWrite = false;
    qint64 m_driverOutQueue = 0;
};

} // namespace qv
