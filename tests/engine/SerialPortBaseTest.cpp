// Rules every port backend shares, exercised on the scripted fake port.

#include "engine/FakeSerialPort.h"
#include "PortTestSupport.h"
#include "engine/TopLevelError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The exact text thrown when a closed-only parameter is set, or Open is called, on a port that is
// already open. The tests compare whole messages, so any change of wording must be made here too.
constexpr const char* WhileOpen = "Can't perform this operation while port is open";

using qv::testing::messageOf;

// Collects what reaches the top-level error handler during a test.
class TopLevelErrors {
public:
    TopLevelErrors()
    {
        // Each exception is rethrown so its what() can be read. Only exceptions derived from
        // std::exception are recorded in messages.
        SetTopLevelErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages.push_back(e.what());
            }
        });
    }
    // Clears the handler on destruction, because the installed lambda captures this and would
    // otherwise outlive the collector.
    ~TopLevelErrors() { SetTopLevelErrorHandler({}); }
    std::vector<std::string> messages;
};

// The second Open must also be refused, and openCount staying 1 shows it was. Port 1 and
// AllCommEvents are the defaults, so the checks after the refusals prove that none of the refused
// setters stored anything.
TEST(SerialPortRules, ClosedOnlyParametersRefusedWhileOpen)
{
    FakeSerialPort port;
    port.Open();
    EXPECT_EQ(messageOf([&] { port.SetPortNum(3); }), WhileOpen);
    EXPECT_EQ(messageOf([&] { port.SetMonitorEvents({ceRxChar}); }), WhileOpen);
    EXPECT_EQ(messageOf([&] { port.SetBuffers(TVaBuffers{}); }), WhileOpen);
    EXPECT_EQ(messageOf([&] { port.Open(); }), WhileOpen);
    EXPECT_EQ(port.PortNum(), 1);
    EXPECT_EQ(port.MonitorEvents(), AllCommEvents());
    EXPECT_EQ(port.openCount, 1);

    port.Close();
    port.SetPortNum(3);
    port.SetMonitorEvents({ceRxChar});
    EXPECT_EQ(port.PortNum(), 3);
    EXPECT_EQ(port.MonitorEvents(), TVaCommEvents{ceRxChar});
}

// Setters called on a closed port only store their value, so the count stays 0. On an open port
// each of the six line setters applies once, giving 6. SetUserBaudrate applies only while the baud
// is brUser: the first call leaves the count at 6, then SetBaudrate(brUser) and the repeated
// SetUserBaudrate add one each, giving 8, and the effective rate becomes 31250.
TEST(SerialPortRules, LineParametersTakeEffectAtOnceWhenOpen)
{
    FakeSerialPort port;
    port.SetBaudrate(br115200);          // closed: stored only
    EXPECT_EQ(port.appliedSettingsCount, 0);
    port.Open();
    port.SetBaudrate(br57600);
    port.SetDatabits(db7);
    port.SetStopbits(sb2);
    port.SetParity(paEven);
    port.SetFlowControl(TVaFlowControl{});
    port.SetOptions({coNullStrip});
    EXPECT_EQ(port.appliedSettingsCount, 6);
    port.SetUserBaudrate(31250);         // not in force unless brUser
    EXPECT_EQ(port.appliedSettingsCount, 6);
    port.SetBaudrate(brUser);
    port.SetUserBaudrate(31250);
    EXPECT_EQ(port.appliedSettingsCount, 8);
    EXPECT_EQ(port.EffectiveBaudrate(), 31250);
}

TEST(SerialPortRules, OpenAndCloseEvents)
{
    FakeSerialPort port;
    int opened = 0, closed = 0;
    // OnOpen must see Active() true and OnClose must see false, so each event fires only after the
    // state has changed.
    port.OnOpen = [&](SerialPort& p) { EXPECT_TRUE(p.Active()); ++opened; };
    port.OnClose = [&](SerialPort& p) { EXPECT_FALSE(p.Active()); ++closed; };
    port.Close();                        // closed already: nothing
    EXPECT_EQ(closed, 0);
    port.Open();
    port.Close();
    // A second Close on a port that is already closed fires no OnClose, so closed stays 1.
    port.Close();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);

    // A scripted open failure throws its message unchanged, leaves the port inactive and fires no
    // OnOpen.
    port.FailNextOpen("Can't open specified device COM1 (/dev/ttyS0) (Error 2, No such file or directory)");
    EXPECT_EQ(messageOf([&] { port.Open(); }),
              "Can't open specified device COM1 (/dev/ttyS0) (Error 2, No such file or directory)");
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(opened, 1);
}

// On a closed port, reads and writes return 0, CTS reads false, and the line, break and purge
// calls leave no trace in any log or counter.
TEST(SerialPortRules, ClosedPortDoesNothing)
{
    FakeSerialPort port;
    char buffer[4] = {};
    EXPECT_EQ(port.WriteBuf("abc", 3), 0);
    EXPECT_EQ(port.ReadBuf(buffer, 4), 0);
    EXPECT_FALSE(port.LineState(ModemLine::Cts));
    port.SetDTR(true);
    port.SetRTS(true);
    port.SetBreak(true);
    port.PurgeRead();
    port.PurgeWrite();
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_TRUE(port.dtrLog.isEmpty());
    EXPECT_TRUE(port.rtsLog.isEmpty());
    EXPECT_TRUE(port.breakLog.isEmpty());
    EXPECT_EQ(port.purgeReadCount + port.purgeWriteCount, 0);
}

// A handshake DTR setting refuses SetDTR, and a handshake or toggle RTS setting refuses SetRTS,
// whether the port is open or closed. Accepted calls reach the line logs only when the port is
// open, so each log holds exactly 1 entry (open, accepted) or 0.
TEST(SerialPortRules, HandshakeLinesRefuseManualChanges)
{
    const std::string dtrMessage = "DTR line updates not allowed when flowcontrol is set to Handshake.";
    const std::string rtsMessage = "RTS line updates not allowed when flowcontrol is set to Handshake or Toggle.";
    struct Case {
        TVaControlDtr dtr;
        TVaControlRts rts;
        bool dtrRefused, rtsRefused;
    };
    const Case cases[] = {
        {dtrDisabled, rtsDisabled, false, false},
        {dtrEnabled, rtsEnabled, false, false},
        {dtrHandshake, rtsDisabled, true, false},
        {dtrDisabled, rtsHandshake, false, true},
        {dtrDisabled, rtsToggle, false, true},
    };
    for (const Case& c : cases) {
        for (bool open : {false, true}) {
            FakeSerialPort port;
            TVaFlowControl flow;
            flow.ControlDtr = c.dtr;
            flow.ControlRts = c.rts;
            port.SetFlowControl(flow);
            if (open)
                port.Open();
            // Labels each failing expectation with its case and open state, because the loop runs
            // ten ports.
            const std::string trace = "dtr " + std::to_string(c.dtr) + " rts " + std::to_string(c.rts)
                + (open ? " open" : " closed");
            EXPECT_EQ(messageOf([&] { port.SetDTR(true); }), c.dtrRefused ? dtrMessage : "(no error)") << trace;
            EXPECT_EQ(messageOf([&] { port.SetRTS(true); }), c.rtsRefused ? rtsMessage : "(no error)") << trace;
            EXPECT_EQ(port.dtrLog.size(), open && !c.dtrRefused ? 1 : 0) << trace;
            EXPECT_EQ(port.rtsLog.size(), open && !c.rtsRefused ? 1 : 0) << trace;
        }
    }
}

// Records the handlers in the order they ran.
struct EventLog {
    std::vector<std::string> names;
    // rxCount and errors keep the arguments of the most recent RxChar and Error calls.
    int rxCount = 0;
    unsigned errors = 0;

    void attach(SerialPort& port)
    {
        // Builds a handler that only appends its name; name points to a string literal and is
        // captured by value.
        auto record = [this](const char* name) {
            return [this, name](SerialPort&) { names.push_back(name); };
        };
        port.OnRxChar = [this](SerialPort&, int count) { names.push_back("RxChar"); rxCount = count; };
        port.OnError = [this](SerialPort&, unsigned flags) { names.push_back("Error"); errors = flags; };
        port.OnRxFlag = record("RxFlag");
        port.OnCts = record("Cts");
        port.OnDsr = record("Dsr");
        port.OnRing = record("Ring");
        port.OnRlsd = record("Rlsd");
        port.OnTxEmpty = record("TxEmpty");
        port.OnBreak = record("Break");
        port.OnPErr = record("PErr");
        port.OnRx80Full = record("Rx80Full");
        port.OnEvent1 = record("Event1");
        port.OnEvent2 = record("Event2");
    }
};

// Raises every event at once, with 5 received bytes and both parity and framing errors, so a
// single InjectEvents call reaches all 13 handlers.
FakeSerialPort::PendingEvents everything()
{
    FakeSerialPort::PendingEvents events;
    events.rxCount = 5;
    events.errors = CommError::RxParity | CommError::Frame;
    events.rxFlag = events.cts = events.dsr = events.ring = events.rlsd = true;
    events.txEmpty = events.brk = events.pErr = events.rx80Full = true;
    events.event1 = events.event2 = true;
    return events;
}

// The order in which handlers must run within one wake-up. eventOf below must stay index-aligned
// with this list.
const std::vector<std::string> fixedOrder = {
    "RxChar", "Error", "RxFlag", "Cts", "Dsr", "Ring", "Rlsd",
    "TxEmpty", "Break", "PErr", "Rx80Full", "Event1", "Event2"};

// The event each handler name belongs to, in the order above.
const TVaCommEvent eventOf[] = {
    ceRxChar, ceError, ceRxFlag, ceCts, ceDsr, ceRing, ceRlsd,
    ceTxEmpty, ceBreak, cePErr, ceRx80Full, ceEvent1, ceEvent2};

// One injection with everything pending runs each handler exactly once, in fixedOrder, and passes
// the byte count and error flags through unchanged.
TEST(SerialPortDispatch, OneWakeUpInTheFixedOrder)
{
    FakeSerialPort port;
    EventLog log;
    log.attach(port);
    port.Open();
    port.InjectEvents(everything());
    EXPECT_EQ(log.names, fixedOrder);
    EXPECT_EQ(log.rxCount, 5);
    EXPECT_EQ(log.errors, CommError::RxParity | CommError::Frame);
}

// For each of the 13 events, monitoring all events but that one drops only its handler from the
// run. Monitoring that one event alone leaves only its handler.
TEST(SerialPortDispatch, OnlyMonitoredEventsAreReported)
{
    for (size_t i = 0; i < fixedOrder.size(); ++i) {
        FakeSerialPort port;
        EventLog log;
        log.attach(port);

        TVaCommEvents allBut = AllCommEvents();
        allBut.remove(eventOf[i]);
        port.SetMonitorEvents(allBut);
        port.Open();
        port.InjectEvents(everything());
        std::vector<std::string> expected = fixedOrder;
        expected.erase(expected.begin() + std::ptrdiff_t(i));
        EXPECT_EQ(log.names, expected) << "without " << fixedOrder[i];

        // The port is closed first because SetMonitorEvents is refused while it is open.
        port.Close();
        log.names.clear();
        port.SetMonitorEvents({eventOf[i]});
        port.Open();
        port.InjectEvents(everything());
        EXPECT_EQ(log.names, std::vector<std::string>{fixedOrder[i]}) << "only " << fixedOrder[i];
    }
}

// A closed port ignores injected events. A default PendingEvents on an open port raises no handler
// at all, not even RxChar.
TEST(SerialPortDispatch, NothingReportedForEmptyReceiveOrClosedPort)
{
    FakeSerialPort port;
    EventLog log;
    log.attach(port);
    port.InjectEvents(everything());     // closed
    EXPECT_TRUE(log.names.empty());
    port.Open();
    FakeSerialPort::PendingEvents none;
    port.InjectEvents(none);
    EXPECT_TRUE(log.names.empty());
}

// Exceptions thrown by handlers reach the top-level handler in the order they were thrown, and
// dispatch carries on, so all 13 names still appear. EVaCommError's text is recorded, so it
// derives from std::exception.
TEST(SerialPortDispatch, ThrowingHandlerDoesNotStopLaterEvents)
{
    TopLevelErrors errors;
    FakeSerialPort port;
    EventLog log;
    log.attach(port);
    port.OnRxChar = [&](SerialPort&, int) {
        log.names.push_back("RxChar");
        throw EVaCommError("Write error (5), Input/output error");
    };
    port.OnCts = [&](SerialPort&) {
        log.names.push_back("Cts");
        throw std::runtime_error("handler failed");
    };
    port.Open();
    port.InjectEvents(everything());
    EXPECT_EQ(log.names, fixedOrder);
    EXPECT_EQ(errors.messages,
              (std::vector<std::string>{"Write error (5), Input/output error", "handler failed"}));
}

// Closing the port inside OnError ends the wake-up, so only RxChar and Error run even though every
// event was pending.
TEST(SerialPortDispatch, HandlerClosingThePortEndsTheWakeUp)
{
    FakeSerialPort port;
    EventLog log;
    log.attach(port);
    port.OnError = [&](SerialPort& p, unsigned) {
        log.names.push_back("Error");
        p.Close();
    };
    port.Open();
    port.InjectEvents(everything());
    EXPECT_EQ(log.names, (std::vector<std::string>{"RxChar", "Error"}));
}

} // namespace
} // namespace qv
