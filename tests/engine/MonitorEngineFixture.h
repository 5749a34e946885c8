#pragma once

// A monitor engine on two scripted ports, with a fixed clock, in-memory
// display and trace, and the capture file kept as one text.

#include "engine/FakeSerialPort.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/TopLevelError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace qv::testing {

// Runs the event loop until done() holds or a few seconds have passed.
template <typename F>
bool WaitUntil(F&& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A fake port that also records the order of what was done to it, in a log
// shared by both ports.
class LoggingFakePort : public FakeSerialPort {
public:
    LoggingFakePort(QStringList& log, QString name) : m_log(log), m_name(std::move(name)) {}
    bool failWrites = false;
    int writesBeforeFailure = -1;  // -1: never fail on count

protected:
    void doOpen() override { FakeSerialPort::doOpen(); m_log << m_name + " open"; }
    void doClose() override { FakeSerialPort::doClose(); m_log << m_name + " close"; }
    int doWrite(const char* buffer, int count) override
    {
        if (writesBeforeFailure == 0)
            failWrites = true;
        else if (writesBeforeFailure > 0)
            --writesBeforeFailure;
        if (failWrites)
            throw EVaCommError("Write error (5), Input/output error");
        // Only what the device took: a full device takes nothing.
        const int n = FakeSerialPort::doWrite(buffer, count);
        if (n > 0)
            m_log << m_name + " write " + QString::fromLatin1(buffer, n);
        return n;
    }
    void doSetBreak(bool on) override
    {
        FakeSerialPort::doSetBreak(on);
        m_log << m_name + (on ? " break on" : " break off");
    }
    void doSetDTR(bool high) override { FakeSerialPort::doSetDTR(high); m_log << m_name + (high ? " dtr 1" : " dtr 0"); }
    void doSetRTS(bool high) override { FakeSerialPort::doSetRTS(high); m_log << m_name + (high ? " rts 1" : " rts 0"); }
    void doPurgeRead() override { FakeSerialPort::doPurgeRead(); m_log << m_name + " purge read"; }
    void doPurgeWrite() override { FakeSerialPort::doPurgeWrite(); m_log << m_name + " purge write"; }

private:
    QStringList& m_log;
    QString m_name;
};

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
    {
        auto dtePort = std::make_unique<LoggingFakePort>(log, "DTE");
        auto dcePort = std::make_unique<LoggingFakePort>(log, "DCE");
        dte = dtePort.get();
        dce = dcePort.get();
        engine = std::make_unique<MonitorEngine>(std::move(dtePort), std::move(dcePort));
        engine->SetDisplaySink(&display);
        engine->SetTraceSink(&trace);
        engine->SetClock([this] { return now; });
        engine->SetTimeStampStyle(TimeStampStyle{});
        engine->Hooks().AppendCaptureText = [this](QAnyStringView text) { capture += text.toString(); };
        engine->Hooks().CloseCaptureFile = [this] {
            log << "close capture";
            engine->SetCaptureOn(false);
        };
        SetTopLevelErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                topLevelErrors << QString::fromUtf8(e.what());
            }
        });
    }
    ~EngineFixture() override { SetTopLevelErrorHandler(nullptr); }

    TCaptureSettings& settings() { return engine->CaptureSettings(); }
    TMonitorState& state() { return engine->State(); }

    // Starts with capture on and forgets what the start itself logged.
    void start(bool captureOn = true)
    {
        engine->SetCaptureOn(captureOn);
        engine->StartMonitoring();
        log.clear();
        capture.clear();
        trace.lines.clear();
    }

    // "10/12/03 14:05:33.123 DTE: " for the fixed clock.
    static QString stamp() { return QStringLiteral("10/12/03 14:05:33.123"); }
    static QString rx(const char* tag) { return stamp() + " " + tag + ": Rx -> "; }

    QDateTime now{QDate(2003, 12, 10), QTime(14, 5, 33, 123)};
    QStringList log;
    QString capture;
    QStringList topLevelErrors;
    MemoryDisplaySink display;
    MemoryTraceSink trace;
    LoggingFakePort* dte = nullptr;
    LoggingFakePort* dce = nullptr;
    std::unique_ptr<MonitorEngine> engine;
};

} // namespace qv::testing
