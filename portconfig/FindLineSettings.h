#pragma once

// Finding a device's line settings by listening. A port of the search's own,
// AutoPort, opens the side's port number with one candidate setting after
// another; a candidate that hears a clean burst of text within the listening
// time is offered to the user, who takes it (OK), skips it (Ignore) or ends
// the search (Cancel). AutoPort only listens: no flow control, DTR and RTS
// never raised, nothing written; NUL bytes are not counted and parity and
// framing errors are reported.
//
// The search runs on the event loop: Start() returns at once, every step is
// a queued call, and Finished reports the end. Nothing waits or spins.

#include "engine/PortTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace qv {

class SerialPort;

struct TLineCandidate {
    TVaBaudrate Baudrate = br9600;
    TVaDatabits Databits = db8;
    TVaStopbits Stopbits = sb1;
    TVaParity Parity = paNone;

    bool operator==(const TLineCandidate&) const = default;
};

// The candidates in the order they are tried: baud rate from 256000 down to
// 110 outermost, then data bits 8 down to 4, stop bits 1, 1.5 and 2, and
// parity none, odd, even, mark and space innermost.
inline constexpr int CandidatesPerBaudrate = 5 * 3 * 5;
inline constexpr int CandidateCount = 15 * CandidatesPerBaudrate;
TLineCandidate CandidateAt(int index);

// A candidate's texts as the prompt shows them ("9600", "8", "1.5", "none").
struct TCandidateTexts {
    QString BaudRate, DataBits, StopBits, Parity;
};
TCandidateTexts CandidateTexts(const TLineCandidate& candidate);
// "9600,8,none,1": baud rate, data bits, parity, stop bits.
QString CandidateText(const TLineCandidate& candidate);

enum class TUseSettingsAnswer { OK, Cancel, Ignore };

// How long a candidate listens, behind a seam a test drives by hand.
class TSearchClock {
public:
    virtual ~TSearchClock() = default;
    // Calls wake once, ms milliseconds from now; replaces a pending call.
    virtual void WakeAfter(int ms, std::function<void()> wake) = 0;
    virtual void Cancel() = 0;
};

// The event loop's timer.
class TTimerSearchClock : public TSearchClock {
public:
    TTimerSearchClock();
    void WakeAfter(int ms, std::function<void()> wake) override;
    void Cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_wake;
};

class TFindLineSettings {
public:
    // A candidate listens this long at most.
    static constexpr int ListenMs = 10000;
    // A candidate is offered after this many bytes without a line error.
    static constexpr int OfferBytes = 30;

    struct Hooks {
        // Before each candidate is opened.
        std::function<void(const TLineCandidate&)> Testing;
        // A candidate passed; AutoPort is still open while this runs.
        std::function<TUseSettingsAnswer(const TLineCandidate&)> AskUseSettings;
        // The search ended: the candidate taken with OK, or nothing (Cancel,
        // a stop, or no candidate left). The side's port is open again if it
        // was open at the start.
        std::function<void(std::optional<TLineCandidate>)> Finished;
    };

    TFindLineSettings(SerialPort& autoPort, TSearchClock& clock, Hooks hooks);
    ~TFindLineSettings();
    TFindLineSettings(const TFindLineSettings&) = delete;
    TFindLineSettings& operator=(const TFindLineSettings&) = delete;

    // Closes the side's port and searches on its port number. False, and
    // nothing done, while a search runs.
    bool Start(SerialPort& sidePort);
    // Escape: the search ends after the current step, without a result.
    void Stop();
    bool Running() const { return m_side != nullptr; }
    // A candidate's port is open and waiting for bytes.
    bool Listening() const { return m_listening; }
    // Of the last search: how many candidates opened, and why the first one
    // that did not open failed. When nothing opened, that is the plainest
    // candidate's reason, usually a port that is missing or in use.
    int OpenedCandidates() const { return m_opened; }
    const QString& FirstOpenError() const { return m_firstOpenError; }

    // The port settings the search listens with.
    static void ConfigureAutoPort(SerialPort& port);

private:
    void NextCandidate();
    bool OpenCandidatePort(const TLineCandidate& candidate);
    void AutoPortRxChar(int count);
    void SetAutoPortError();
    void ScheduleEndOfListening();
    void EndOfListening(bool timeUp);
    void Finish(std::optional<TLineCandidate> result);
    void RunStep(const std::function<void()>& step);
    void Post(std::function<void()> step);

    SerialPort& m_autoPort;
    TSearchClock& m_clock;
    Hooks m_hooks;
    QObject m_context;      // queued steps die with the search

    SerialPort* m_side = nullptr;
    bool m_sideWasOpen = false;
    int m_index = 0;
    bool m_listening = false;
    bool m_endScheduled = false;
    int m_opened = 0;
    QString m_firstOpenError;

    bool TextByteSeen = false;
    bool StopRequested = false;
    bool CandidateError = false;
    int BytesReceived = 0;
};

} // namespace qv
