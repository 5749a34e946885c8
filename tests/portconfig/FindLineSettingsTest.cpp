/*
 * Drives the line-settings search against a fake port and a hand-worked clock, so each test
 * decides when a listening wait ends and what the simulated device sends. The fixture wires the
 * search's three callbacks into lists of tested and offered candidates and a two-level optional
 * that records whether Finished came and with what. The clock's arming hook logs each listened
 * candidate and then lets the device talk, or runs the test's own OnListening instead. Run starts
 * the search from the side port and pumps the event loop, running out the wait whenever the search
 * is listening, until Finished arrives or the turn limit is hit.
 */
#include "portconfig/FindLineSettings.h"

#include "engine/FakeSerialPort.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <deque>
#include <utility>

using namespace qv;

namespace {

// Time moves only when the test says so; arming the wake-up is the moment a
// candidate starts listening, when the simulated device talks.
class ManualClock : public TSearchClock {
public:
    // Each call replaces the stored wait and its length; the hook runs only after both are stored,
    // so a test reacting to it already sees Pending true, and Elapse later adds this length to
    // ElapsedMs.
    void WakeAfter(int ms, std::function<void()> wake) override
    {
        m_pendingMs = ms;
        m_wake = std::move(wake);
        if (OnArmed)
            OnArmed();
    }
    void Cancel() override { m_wake = nullptr; }
    bool Pending() const { return bool(m_wake); }
    // The listening time runs out.
    void Elapse()
    {
        ElapsedMs += m_pendingMs;
        // The callback is moved out and cleared before it runs, so a new WakeAfter made from
        // inside it stays armed instead of being wiped afterwards.
        std::exchange(m_wake, nullptr)();
    }

    std::function<void()> OnArmed;
    qint64 ElapsedMs = 0;

private:
    int m_pendingMs = 0;
    std::function<void()> m_wake;
};

// A port that refuses some settings at Open, as a driver does.
class RefusingPort : public FakeSerialPort {
public:
    // Defaults to refusing nothing, so the plain fixture opens every candidate.
    std::function<bool(const SerialPort&)> Refuses = [](const SerialPort&) { return false; };

protected:
    void doOpen() override
    {
        // Throwing before the base open leaves the port closed, like a driver rejecting the
        // settings.
        if (Refuses(*this))
            throw EVaCommError("Device COM4 does not support this");
        FakeSerialPort::doOpen();
    }
};

TLineCandidate SettingsOf(const SerialPort& port)
{
    // Reads back the settings currently applied to the port as a candidate, so they compare
    // directly with CandidateAt and with the device's own settings.
    return {port.Baudrate(), port.Databits(), port.Stopbits(), port.Parity()};
}

// 30 printable bytes then CR LF, so Text.left(30) is exactly the printable part and left(29) is
// one byte short of it.
const QByteArray Text = "LAT 52.3 LON 4.9 ALT 12 SATS 7\r\n";

// A device on the line with fixed settings, heard through the candidate in
// force: at another baud rate every character is a framing error; at the
// right rate with another framing the bits land shifted, as bytes of 0x80 and
// above; at its own settings the text comes through.
struct SimulatedLine {
    TLineCandidate device;
    bool silent = false;

    void Talk(FakeSerialPort& port) const
    {
        if (silent)
            return;
        const TLineCandidate heard = SettingsOf(port);
        // The baud rate is checked first, so a wrong rate gives only framing errors whatever the
        // other fields are.
        if (heard.Baudrate != device.Baudrate) {
            port.InjectErrors(CommError::Frame);
        } else if (heard != device) {
            QByteArray garbled = Text;
            // Setting the top bit makes every byte 0x80 or above, CR and LF included.
            for (char& c : garbled)
                c = char(c | 0x80);
            port.InjectBytes(garbled);
        } else {
            port.InjectBytes(Text);
        }
    }
};

class FindLineSettingsTest : public ::testing::Test {
protected:
    FindLineSettingsTest()
    {
        side.SetPortNum(4);
        // Runs each time the search arms its listening wait; the candidate is logged first, so
        // inside OnListening listened.size() already counts the current one.
        clock.OnArmed = [this] {
            listened << SettingsOf(autoPort);
            if (OnListening)
                OnListening();
            else
                line.Talk(autoPort);
        };
    }

    // Runs the search to its end, letting the listening time run out
    // whenever a candidate is waiting.
    std::optional<TLineCandidate> Run()
    {
        EXPECT_TRUE(search.Start(side));
        // The turn limit bounds the loop, so a search that never finishes fails the check below
        // instead of hanging the test.
        for (int turns = 0; !finished && turns < 100000; ++turns) {
            QCoreApplication::processEvents();
            // Time runs out only while the search listens with a wait pending; the finished check
            // keeps a late Elapse from firing after the result arrived.
            if (!finished && search.Listening() && clock.Pending())
                clock.Elapse();
        }
        EXPECT_TRUE(finished) << "the search did not end";
        EXPECT_FALSE(search.Running());
        // Gives the inner result when Finished came, and nullopt both for no settings found and
        // for a search that never ended; the EXPECT above tells the two apart.
        return finished ? *finished : std::nullopt;
    }

    RefusingPort autoPort;
    FakeSerialPort side;
    ManualClock clock;
    SimulatedLine line{{br9600, db7, sb1, paEven}};
    std::function<void()> OnListening;     // replaces the device's talk
    // Handed out front first; once empty, every prompt is answered OK.
    std::deque<TUseSettingsAnswer> answers;
    QList<TLineCandidate> tested, listened, asked;
    // Outer optional set means Finished was called; the inner one is the found candidate or
    // nullopt.
    std::optional<std::optional<TLineCandidate>> finished;
    TFindLineSettings search{
        autoPort, clock,
        {.Testing = [this](const TLineCandidate& c) { tested << c; },
         .AskUseSettings =
             [this](const TLineCandidate& c) {
                 asked << c;
                 // Checked inside the prompt: the candidate's port must still be open while the
                 // answer is pending.
                 EXPECT_TRUE(autoPort.Active()) << "the port stays open while the prompt is up";
                 if (answers.empty())
                     return TUseSettingsAnswer::OK;
                 const TUseSettingsAnswer answer = answers.front();
                 answers.pop_front();
                 return answer;
             },
         .Finished = [this](std::optional<TLineCandidate> found) { finished = found; }}};
};

TEST(LineCandidates, OrderAndTexts)
{
    // 5 parities × 3 stop bits × 5 data bits give 75 candidates per baud rate, and 15 rates give
    // 1125; the indexes below pin that nesting with parity innermost (1 is the next parity, 5 the
    // next stop bits, 15 the next data bits, 75 the next rate), and the cases here and below show
    // parity runs none, odd, even, mark, space.
    EXPECT_EQ(CandidateCount, 1125);
    EXPECT_EQ(CandidateAt(0), (TLineCandidate{br256000, db8, sb1, paNone}));
    EXPECT_EQ(CandidateAt(1), (TLineCandidate{br256000, db8, sb1, paOdd}));
    EXPECT_EQ(CandidateAt(5), (TLineCandidate{br256000, db8, sb15, paNone}));
    EXPECT_EQ(CandidateAt(15), (TLineCandidate{br256000, db7, sb1, paNone}));
    EXPECT_EQ(CandidateAt(75), (TLineCandidate{br128000, db8, sb1, paNone}));
    EXPECT_EQ(CandidateAt(CandidateCount - 1), (TLineCandidate{br110, db4, sb2, paSpace}));
    // The texts must be distinct, one per candidate.
    QSet<QString> distinct;
    for (int i = 0; i < CandidateCount; ++i)
        distinct << CandidateText(CandidateAt(i));
    EXPECT_EQ(distinct.size(), CandidateCount);

    EXPECT_EQ(CandidateText({br9600, db8, sb1, paNone}), QStringLiteral("9600,8,none,1"));
    const TCandidateTexts texts = CandidateTexts({br110, db5, sb15, paSpace});
    EXPECT_EQ((QStringList{texts.BaudRate, texts.DataBits, texts.StopBits, texts.Parity}),
              (QStringList{"110", "5", "1.5", "space"}));
}

TEST_F(FindLineSettingsTest, OffersTheDevicesSettingsAndListensOnly)
{
    // A UART that cannot do 256000 baud or 4 data bits: those are passed over
    // at once, without listening.
    autoPort.Refuses = [](const SerialPort& p) { return p.Baudrate() == br256000 || p.Databits() == db4; };
    // The side port gets another rate, so the end of the test can show the search left it alone.
    side.SetBaudrate(br110);

    EXPECT_EQ(Run(), line.device);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], line.device);
    const TCandidateTexts texts = CandidateTexts(asked[0]);
    EXPECT_EQ((QStringList{texts.BaudRate, texts.DataBits, texts.StopBits, texts.Parity}),
              (QStringList{"9600", "7", "1", "even"}));

    // Every candidate up to the device's, in order; only openable ones listen.
    const int deviceIndex = 8 * CandidatesPerBaudrate + 15 + 2;
    // The baud rate at index 8 (600), data bits 7 (+15), stop bits 1 (+0) and parity even (+2)
    // give index 617; the first offer is answered OK, so nothing past it is tested.
    ASSERT_EQ(tested.size(), deviceIndex + 1);
    for (int i = 0; i < tested.size(); ++i)
        ASSERT_EQ(tested[i], CandidateAt(i)) << i;
    // Refused candidates still go through Testing but never reach the listening wait.
    for (const TLineCandidate& c : listened)
        EXPECT_TRUE(c.Baudrate != br256000 && c.Databits != db4);

    // The port number in force on the side; the port only listened.
    EXPECT_EQ(autoPort.PortNum(), 4);
    // The search only receives: no bytes written, DTR and RTS never raised, no flow control, with
    // NUL stripping and parity checking switched on.
    EXPECT_TRUE(autoPort.written.isEmpty());
    EXPECT_FALSE(autoPort.dtrLog.contains(true));
    EXPECT_FALSE(autoPort.rtsLog.contains(true));
    EXPECT_EQ(autoPort.FlowControl(), TVaFlowControl());
    EXPECT_TRUE(autoPort.Options().contains(coNullStrip));
    EXPECT_TRUE(autoPort.Options().contains(coParityCheck));
    EXPECT_FALSE(autoPort.Active());
    EXPECT_EQ(side.Baudrate(), br110) << "the search changes no port but its own";
}

TEST_F(FindLineSettingsTest, IgnoreGoesOnWithTheNextParityAndEndsWithoutSuccess)
{
    answers = {TUseSettingsAnswer::Ignore};
    EXPECT_EQ(Run(), std::nullopt) << "an ignored offer is no result";
    ASSERT_EQ(asked.size(), 1);
    // Ignoring the 9600,7,1,even offer moves on to the next parity, mark, at the same rate and
    // framing; no other candidate is offered, so all 1125 are tested and the result is nullopt.
    const qsizetype offered = tested.indexOf(line.device);
    ASSERT_GE(offered, 0);
    EXPECT_EQ(tested.value(offered + 1), (TLineCandidate{br9600, db7, sb1, paMark}));
    EXPECT_EQ(tested.size(), CandidateCount) << "the search went on to the end";
}

TEST_F(FindLineSettingsTest, CancelEndsAtOnceAndReopensTheSidesPort)
{
    answers = {TUseSettingsAnswer::Cancel};
    // Opened before the start, so the test can see it closed during listening and open again at
    // the end.
    side.Open();
    OnListening = [this] {
        EXPECT_FALSE(side.Active()) << "the side's port is closed while the search listens";
        line.Talk(autoPort);
    };
    EXPECT_EQ(Run(), std::nullopt);
    // Cancel ends on the offered candidate itself: nothing after it is tested.
    EXPECT_EQ(tested.last(), line.device);
    EXPECT_TRUE(side.Active());
    EXPECT_FALSE(autoPort.Active());
}

TEST_F(FindLineSettingsTest, AStopEndsWithoutSuccessEvenWhenNoErrorWasSeen)
{
    // The line is quiet; the user stops during the third candidate.
    OnListening = [this] {
        // Stop comes from inside the third listen, before its wait has run out; no offer follows
        // even though the quiet line produced no error.
        if (listened.size() == 3)
            search.Stop();
    };
    EXPECT_EQ(Run(), std::nullopt);
    EXPECT_EQ(tested.size(), 3);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(autoPort.Active());
}

TEST_F(FindLineSettingsTest, ASilentLineIsDoneWithinThreeMinutes)
{
    // With nothing heard, listening happens only at the first framing of each baud rate (indexes
    // 0, 75, 150 and so on); 15 waits within 180000 ms average at most 12000 ms each.
    line.silent = true;
    EXPECT_EQ(Run(), std::nullopt);
    EXPECT_LE(clock.ElapsedMs, 3 * 60 * 1000);
    // One full listen per baud rate, at its first framing.
    ASSERT_EQ(listened.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(listened[i], CandidateAt(i * CandidatesPerBaudrate));
}

TEST_F(FindLineSettingsTest, APortThatCannotBeOpenedEndsWithoutSuccessAtOnce)
{
    // Every Open throws: the search still reports all 1125 candidates, never waits, and keeps the
    // first driver message.
    autoPort.Refuses = [](const SerialPort&) { return true; };
    side.Open();
    EXPECT_EQ(Run(), std::nullopt);
    EXPECT_EQ(tested.size(), CandidateCount);
    EXPECT_TRUE(listened.isEmpty());
    // No wait was ever armed, so the clock never moved.
    EXPECT_EQ(clock.ElapsedMs, 0);
    EXPECT_EQ(search.OpenedCandidates(), 0);
    EXPECT_EQ(search.FirstOpenError(), QStringLiteral("Device COM4 does not support this"));
    // The side's port was open before the start and is open again after it.
    EXPECT_TRUE(side.Active());
}

TEST_F(FindLineSettingsTest, OfferRule)
{
    // The device is on the first candidate; what it sends there decides.
    struct Case {
        const char* name;
        QByteArray sent;
        // CommError flags injected after the bytes; 0 injects none.
        unsigned errors;
        bool offered;
    } const cases[] = {
        {"30 text bytes", Text.left(30), 0, true},
        {"29 text bytes", Text.left(29), 0, false},
        {"30 bytes of 0x80 and above", QByteArray(30, char(0xC1)), 0, false},
        {"one text byte among 0x80 and above", QByteArray(29, char(0xC1)) + "A", 0, true},
        {"only NULs", QByteArray(60, '\0'), 0, false},
        {"NULs do not count", QByteArray(29, 'A') + QByteArray(10, '\0'), 0, false},
        {"text with a parity error", Text, CommError::RxParity, false},
        {"text with a break", Text, CommError::Break, false},
    };
    // Taken together the cases put the offer at 30 received bytes with NULs not counted, at least
    // one of them below 0x80, and no parity error or break; 29 text bytes, or 29 bytes plus ten
    // NULs, fall short.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        tested.clear();
        listened.clear();
        finished.reset();
        // Cancel ends the search as soon as an offer is made, so each case gives at most one.
        answers = {TUseSettingsAnswer::Cancel};
        // The first listen delivers the case's data; reaching a second listen means no offer was
        // made, and Stop ends the search there.
        OnListening = [&] {
            if (listened.size() == 1) {
                autoPort.InjectBytes(c.sent);
                if (c.errors)
                    autoPort.InjectErrors(c.errors);
            } else {
                search.Stop();
            }
        };
        // The result is not checked: both Cancel and Stop end without one.
        Run();
        EXPECT_EQ(asked.size(), c.offered ? 1 : 0);
    }
}

TEST_F(FindLineSettingsTest, NoSecondSearchWhileOneRuns)
{
    line.silent = true;
    ASSERT_TRUE(search.Start(side));
    // A second Start while the first runs is refused and leaves the first running.
    EXPECT_FALSE(search.Start(side));
    search.Stop();
    // Pumps events until Finished has been called, giving up after 1000 turns.
    for (int turns = 0; !finished && turns < 1000; ++turns)
        QCoreApplication::processEvents();
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, std::nullopt);
    EXPECT_TRUE(search.Start(side)) << "a new search once the first has ended";
    search.Stop();
}

} // namespace
