/*
 * Drives Rfc2217Client as a pure byte codec with no socket. start() returns the opening Telnet
 * negotiation, and each command setter returns its wire bytes. receive() splits incoming bytes
 * into plain data, bytes to send back and COM-PORT notifications, all in an Incoming record.
 * Commands made before the server agrees to COM-PORT are held and sent after the masks; after a
 * refusal they are dropped. receive() keeps its state between calls and adds to the record it is
 * given, so a stream cut anywhere decodes the same.
 */
#include "engine/Rfc2217Client.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace qv {
namespace {

// Each value is truncated to one char, so 255 becomes the byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Telnet codes as RFC 854 numbers them.
enum : int { IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240 };
enum : int { BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, COMPORT = 44 };

// The masks the client asks for once the server agrees: SET-LINESTATE-MASK
// (10) with break, framing, parity and overrun (0x1E), SET-MODEMSTATE-MASK
// (11) with every bit, its 255 doubled.
const QByteArray masks = bytes({IAC, SB, COMPORT, 10, 0x1E, IAC, SE, IAC, SB, COMPORT, 11, 255, 255, IAC, SE});

Rfc2217Client::Incoming feed(Rfc2217Client& client, const QByteArray& wire)
{
    // A fresh Incoming per call, so the result holds only what this one piece produced.
    Rfc2217Client::Incoming in;
    client.receive(wire.constData(), wire.size(), in);
    return in;
}

// A client whose opening the server has fully agreed to.
void agree(Rfc2217Client& client)
{
    client.start();
    // These answer each request of the client's opening, so nothing needs a reply. The masks that
    // the agreement brings go into the discarded result.
    feed(client, bytes({IAC, DO, COMPORT, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA, IAC, DO, SGA}));
}

TEST(Rfc2217Client, StartOffersComPortAndBinaryAndAsksForBinaryAndSuppressGoAhead)
{
    Rfc2217Client client;
    EXPECT_EQ(client.start().toHex(' '),
              bytes({IAC, WILL, COMPORT, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, SGA, IAC, WILL, SGA}).toHex(' '));
    EXPECT_FALSE(client.comPortAgreed());
    // A second start returns nothing because every option was already offered or asked for.
    EXPECT_TRUE(client.start().isEmpty()) << "nothing is asked twice";
}

struct CommandCase {
    const char* name;
    std::function<QByteArray(Rfc2217Client&)> command;
    QByteArray wire;
};

class Rfc2217Command : public testing::TestWithParam<CommandCase> {};

TEST_P(Rfc2217Command, WireBytes)
{
    Rfc2217Client client;
    agree(client);
    EXPECT_EQ(GetParam().command(client).toHex(' '), GetParam().wire.toHex(' '));
}

// Each command byte follows IAC SB COMPORT: 1 for baud rate, 2 data size, 3 parity, 4 stop size, 5
// control, 12 purge. The rate is four big-endian bytes, 57600 being 0x0000E100 and 9600 being
// 0x00002580. Any 0xFF byte in a value is doubled, so 0x0000FF00 takes five bytes, 0xFFFFFFFF
// takes eight, and a data size of 255 takes two.
INSTANTIATE_TEST_SUITE_P(Rfc2217Client, Rfc2217Command, testing::Values(
    CommandCase{"Baud57600", [](Rfc2217Client& c) { return c.setBaudRate(57600); },
                bytes({IAC, SB, COMPORT, 1, 0x00, 0x00, 0xE1, 0x00, IAC, SE})},
    CommandCase{"Baud9600", [](Rfc2217Client& c) { return c.setBaudRate(9600); },
                bytes({IAC, SB, COMPORT, 1, 0x00, 0x00, 0x25, 0x80, IAC, SE})},
    CommandCase{"BaudWithA255Byte", [](Rfc2217Client& c) { return c.setBaudRate(0x0000FF00); },
                bytes({IAC, SB, COMPORT, 1, 0x00, 0x00, 0xFF, 0xFF, 0x00, IAC, SE})},
    CommandCase{"BaudAll255", [](Rfc2217Client& c) { return c.setBaudRate(0xFFFFFFFF); },
                bytes({IAC, SB, COMPORT, 1, 255, 255, 255, 255, 255, 255, 255, 255, IAC, SE})},
    CommandCase{"BaudRequest", [](Rfc2217Client& c) { return c.setBaudRate(0); },
                bytes({IAC, SB, COMPORT, 1, 0, 0, 0, 0, IAC, SE})},
    CommandCase{"DataSize7", [](Rfc2217Client& c) { return c.setDataSize(7); },
                bytes({IAC, SB, COMPORT, 2, 7, IAC, SE})},
    CommandCase{"DataSize255", [](Rfc2217Client& c) { return c.setDataSize(255); },
                bytes({IAC, SB, COMPORT, 2, 255, 255, IAC, SE})},
    CommandCase{"ParityEven", [](Rfc2217Client& c) { return c.setParity(ComPort::ParityEven); },
                bytes({IAC, SB, COMPORT, 3, 3, IAC, SE})},
    CommandCase{"ParitySpace", [](Rfc2217Client& c) { return c.setParity(ComPort::ParitySpace); },
                bytes({IAC, SB, COMPORT, 3, 5, IAC, SE})},
    CommandCase{"StopBitsTwo", [](Rfc2217Client& c) { return c.setStopSize(ComPort::StopBitsTwo); },
                bytes({IAC, SB, COMPORT, 4, 2, IAC, SE})},
    CommandCase{"StopBitsOneAndHalf", [](Rfc2217Client& c) { return c.setStopSize(ComPort::StopBitsOneAndHalf); },
                bytes({IAC, SB, COMPORT, 4, 3, IAC, SE})},
    CommandCase{"HardwareFlow", [](Rfc2217Client& c) { return c.setControl(ComPort::FlowHardware); },
                bytes({IAC, SB, COMPORT, 5, 3, IAC, SE})},
    CommandCase{"BreakOn", [](Rfc2217Client& c) { return c.setControl(ComPort::BreakOn); },
                bytes({IAC, SB, COMPORT, 5, 5, IAC, SE})},
    CommandCase{"DtrOff", [](Rfc2217Client& c) { return c.setControl(ComPort::DtrOff); },
                bytes({IAC, SB, COMPORT, 5, 9, IAC, SE})},
    CommandCase{"RtsOn", [](Rfc2217Client& c) { return c.setControl(ComPort::RtsOn); },
                bytes({IAC, SB, COMPORT, 5, 11, IAC, SE})},
    CommandCase{"InboundXonXoff", [](Rfc2217Client& c) { return c.setControl(ComPort::InboundFlowXonXoff); },
                bytes({IAC, SB, COMPORT, 5, 15, IAC, SE})},
    CommandCase{"PurgeBoth", [](Rfc2217Client& c) { return c.purgeData(ComPort::PurgeBoth); },
                bytes({IAC, SB, COMPORT, 12, 3, IAC, SE})}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(Rfc2217Client, AgreementSendsTheMasksThenTheCommandsHeldUntilThen)
{
    Rfc2217Client client;
    client.start();
    EXPECT_TRUE(client.setBaudRate(57600).isEmpty());
    EXPECT_TRUE(client.setControl(ComPort::DtrOn).isEmpty());
    // The agreement reply carries the masks first, then the held baud rate and DTR commands in the
    // order they were made.
    const auto in = feed(client, bytes({IAC, DO, COMPORT}));
    EXPECT_TRUE(client.comPortAgreed());
    EXPECT_FALSE(client.comPortRefused());
    EXPECT_EQ(in.reply.toHex(' '), (masks + bytes({IAC, SB, COMPORT, 1, 0, 0, 0xE1, 0, IAC, SE})
                                   + bytes({IAC, SB, COMPORT, 5, 8, IAC, SE})).toHex(' '));
    // A repeated DO COMPORT after agreement brings neither a second answer nor the masks again.
    EXPECT_TRUE(feed(client, bytes({IAC, DO, COMPORT})).reply.isEmpty()) << "agreed once";
}

TEST(Rfc2217Client, AServerThatOffersFirstIsAnsweredAndGetsTheMasks)
{
    Rfc2217Client client;
    // The server asks before the client's opening, so the client answers WILL COMPORT together
    // with the masks.
    const auto in = feed(client, bytes({IAC, DO, COMPORT}));
    EXPECT_EQ(in.reply.toHex(' '), (bytes({IAC, WILL, COMPORT}) + masks).toHex(' '));
    EXPECT_TRUE(client.comPortAgreed());
    // Offered already, so the opening does not offer it again.
    EXPECT_FALSE(client.start().contains(bytes({IAC, WILL, COMPORT})));
}

TEST(Rfc2217Client, RefusalDropsHeldCommandsAndLaterOnes)
{
    // The server's DONT and WONT both count as refusing COM-PORT, and either drops the held baud
    // rate.
    for (int verb : {DONT, WONT}) {
        Rfc2217Client client;
        client.start();
        client.setBaudRate(57600);
        const auto in = feed(client, bytes({IAC, verb, COMPORT}));
        EXPECT_TRUE(in.reply.isEmpty()) << "a refused request is not answered, verb " << verb;
        EXPECT_TRUE(client.comPortRefused());
        EXPECT_FALSE(client.comPortAgreed());
        // Commands after the refusal return nothing, while plain bytes keep passing as data.
        EXPECT_TRUE(client.setStopSize(ComPort::StopBitsTwo).isEmpty());
        // The data still flows.
        EXPECT_EQ(feed(client, "abc").data, "abc");
    }
}

// The opening ser2net 4.3 sends on an RFC 2217 accepter, as seen on the
// wire, meeting our own opening: only its ECHO offer needs an answer.
TEST(Rfc2217Client, Ser2NetOpeningIsAgreedWithoutEcho)
{
    Rfc2217Client client;
    client.start();
    // Of this opening, the SGA and BINARY verbs answer the client's own requests, and DONT ECHO
    // refuses something the client never offered, so none of these is answered. WILL ECHO is
    // refused with DONT ECHO, and DO COMPORT brings the masks.
    const auto in = feed(client, bytes({IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, ECHO, IAC, DONT, ECHO,
                                        IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COMPORT}));
    EXPECT_EQ(in.reply.toHex(' '), (bytes({IAC, DONT, ECHO}) + masks).toHex(' '));
    EXPECT_TRUE(client.comPortAgreed());
}

struct NegotiationCase {
    const char* name;
    bool started;       // whether start() went out first
    QByteArray received;
    QByteArray reply;
};

class Rfc2217Negotiation : public testing::TestWithParam<NegotiationCase> {};

TEST_P(Rfc2217Negotiation, Reply)
{
    Rfc2217Client client;
    // Without start, nothing of the client's own is outstanding, so every server request counts as
    // unasked and gets answered.
    if (GetParam().started)
        client.start();
    EXPECT_EQ(feed(client, GetParam().received).reply.toHex(' '), GetParam().reply.toHex(' '));
}

// A server offering COM-PORT itself is refused, since the client is the side that offers it. A
// repeated request or repeated disable is acknowledged only the first time, and a negative for an
// option already off gets no answer.
INSTANTIATE_TEST_SUITE_P(Rfc2217Client, Rfc2217Negotiation, testing::Values(
    NegotiationCase{"UnknownDoIsRefused", true, bytes({IAC, DO, TTYPE}), bytes({IAC, WONT, TTYPE})},
    NegotiationCase{"UnknownWillIsRefused", true, bytes({IAC, WILL, TTYPE}), bytes({IAC, DONT, TTYPE})},
    NegotiationCase{"EchoIsRefused", true, bytes({IAC, DO, ECHO, IAC, WILL, ECHO}),
                    bytes({IAC, WONT, ECHO, IAC, DONT, ECHO})},
    NegotiationCase{"ServerComPortOfferIsRefused", true, bytes({IAC, WILL, COMPORT}), bytes({IAC, DONT, COMPORT})},
    NegotiationCase{"AnswersToOurRequestsAreNotAnswered", true,
                    bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA, IAC, DO, SGA}), {}},
    NegotiationCase{"RefusalsOfOurRequestsAreNotAnswered", true,
                    bytes({IAC, DONT, BINARY, IAC, WONT, BINARY, IAC, WONT, SGA, IAC, DONT, SGA}), {}},
    NegotiationCase{"UnaskedBinaryIsAgreed", false, bytes({IAC, DO, BINARY, IAC, WILL, BINARY}),
                    bytes({IAC, WILL, BINARY, IAC, DO, BINARY})},
    NegotiationCase{"UnaskedSuppressGoAheadIsAgreed", false, bytes({IAC, WILL, SGA, IAC, DO, SGA}),
                    bytes({IAC, DO, SGA, IAC, WILL, SGA})},
    NegotiationCase{"RepeatedRequestIsAnsweredOnce", false, bytes({IAC, DO, BINARY, IAC, DO, BINARY}),
                    bytes({IAC, WILL, BINARY})},
    NegotiationCase{"DisablingAnAgreedOptionIsAcknowledgedOnce", false,
                    bytes({IAC, WILL, BINARY, IAC, WONT, BINARY, IAC, WONT, BINARY}),
                    bytes({IAC, DO, BINARY, IAC, DONT, BINARY})},
    NegotiationCase{"NegativesForDisabledOptionsAreIgnored", false,
                    bytes({IAC, WONT, TTYPE, IAC, DONT, TTYPE, IAC, DONT, BINARY}), {}}),
    [](const testing::TestParamInfo<NegotiationCase>& info) { return std::string(info.param.name); });

TEST(Rfc2217Client, AllByteValuesRoundTrip)
{
    QByteArray data;
    for (int value = 0; value < 256; ++value)
        data.append(char(value));
    QByteArray wire = "x";
    Rfc2217Client::appendData(wire, data.constData(), data.size());
    // Of the 256 values only 255 is doubled, giving 257 bytes after the "x" prefix. The kept
    // prefix shows that appendData appends rather than replaces.
    EXPECT_EQ(wire.size(), 1 + 257) << "appends, with 255 doubled and nothing else changed";
    // Only the last input byte is 255, so the first 255 output bytes equal the input unchanged.
    EXPECT_EQ(wire.mid(1, 255), data.left(255));
    Rfc2217Client client;
    agree(client);
    // The prefix is cut off so that only escaped data goes back in, and it must decode to the
    // original 256 bytes.
    const auto in = feed(client, wire.mid(1));
    EXPECT_EQ(in.data, data);
    EXPECT_TRUE(in.reply.isEmpty());
}

TEST(Rfc2217Client, RunsOf255Double)
{
    const QByteArray data = bytes({255, 255, 'a', 255});
    QByteArray wire;
    Rfc2217Client::appendData(wire, data.constData(), data.size());
    // Each 255 doubles on its own, so two in a row become four.
    EXPECT_EQ(wire.toHex(' '), bytes({255, 255, 255, 255, 'a', 255, 255}).toHex(' '));
}

// Data with CR and NUL, an escaped 255, a modem-state and a line-state
// notification, a baud-rate answer holding a doubled 255, and an ECHO offer.
const QByteArray mixedStream = QByteArray("A\r\0", 3) + bytes({IAC, IAC}) + "B"
    + bytes({IAC, SB, COMPORT, 107, 0x31, IAC, SE}) + "C"
    + bytes({IAC, SB, COMPORT, 106, 0x10, IAC, SE}) + "D"
    + bytes({IAC, SB, COMPORT, 101, 0, 0, 0xFF, 0xFF, 0, IAC, SE})
    + bytes({IAC, SB, COMPORT, 107, 0xB8, IAC, SE})
    + bytes({IAC, WILL, ECHO}) + "E";

// Holds the accumulated record plus the baud rate the server reported, which the client keeps
// outside Incoming.
struct Decoded {
    Rfc2217Client::Incoming in;
    std::optional<quint32> baud;
};

Decoded decodeInPieces(const QByteArray& wire, const QList<qsizetype>& cuts)
{
    Rfc2217Client client;
    agree(client);
    Decoded out;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    // The cuts are end offsets, and the stream's size closes the last piece. A cut at 0 or at the
    // end yields an empty piece.
    ends.append(wire.size());
    for (qsizetype end : ends) {
        // The same record is passed on every call, so data, replies and flags accumulate across
        // the pieces.
        client.receive(wire.constData() + from, end - from, out.in);
        from = end;
    }
    out.baud = client.serverSettings().baudRate;
    return out;
}

void expectMixedResult(const Decoded& d, const std::string& where)
{
    // The NUL and CR pass as data, and the escaped IAC IAC becomes a single 255.
    EXPECT_EQ(d.in.data.toHex(' '), (QByteArray("A\r\0", 3) + bytes({255}) + "BCDE").toHex(' ')) << where;
    EXPECT_EQ(d.in.reply.toHex(' '), bytes({IAC, DONT, ECHO}).toHex(' ')) << where;
    EXPECT_TRUE(d.in.modemStateSeen) << where;
    // 0xB8 is the later of the two modem-state notifications, so the last value wins. The expected
    // deltas, 0x09, equal the low four bits of 0x31 and 0xB8 ORed together: 0x1 | 0x8.
    EXPECT_EQ(d.in.modemState, 0xB8) << where;
    EXPECT_EQ(d.in.modemDeltas, 0x09) << where;
    EXPECT_TRUE(d.in.lineStateSeen) << where;
    EXPECT_EQ(d.in.lineState, ComPort::LineBreak) << where;
    // The baud answer carries 0, 0, a doubled 0xFF and 0, which decodes to 0x0000FF00.
    EXPECT_EQ(d.baud, 0x0000FF00u) << where;
}

TEST(Rfc2217Client, SameResultWhereverTheStreamIsCut)
{
    expectMixedResult(decodeInPieces(mixedStream, {}), "whole");
    // Single cuts go through every position, including both ends; the pair loop steps its second
    // cut by 3 to keep the number of runs down.
    for (qsizetype cut = 0; cut <= mixedStream.size(); ++cut)
        expectMixedResult(decodeInPieces(mixedStream, {cut}), "cut at " + std::to_string(cut));
    for (qsizetype first = 1; first < mixedStream.size(); ++first)
        for (qsizetype second = first + 1; second < mixedStream.size(); second += 3)
            expectMixedResult(decodeInPieces(mixedStream, {first, second}),
                              "cuts at " + std::to_string(first) + ", " + std::to_string(second));
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < mixedStream.size(); ++i)
        everyByte.append(i);
    expectMixedResult(decodeInPieces(mixedStream, everyByte), "byte by byte");
}

TEST(Rfc2217Client, ServerAnswersAreKept)
{
    Rfc2217Client client;
    agree(client);
    // No rate is known until the server reports one.
    EXPECT_FALSE(client.serverSettings().baudRate);
    // Answer codes 101 to 105 carry the server's baud rate, data size, parity, stop size and
    // control. Control arrives twice, first 8 and then 3, and only the later value is kept.
    feed(client, bytes({IAC, SB, COMPORT, 101, 0, 0, 0xE1, 0, IAC, SE, IAC, SB, COMPORT, 102, 7, IAC, SE,
                        IAC, SB, COMPORT, 103, 3, IAC, SE, IAC, SB, COMPORT, 104, 2, IAC, SE,
                        IAC, SB, COMPORT, 105, 8, IAC, SE, IAC, SB, COMPORT, 105, 3, IAC, SE}));
    const auto& reported = client.serverSettings();
    EXPECT_EQ(reported.baudRate, 57600u);
    EXPECT_EQ(reported.dataSize, 7);
    EXPECT_EQ(reported.parity, ComPort::ParityEven);
    EXPECT_EQ(reported.stopSize, ComPort::StopBitsTwo);
    EXPECT_EQ(reported.control, ComPort::FlowHardware) << "the last one";
}

TEST(Rfc2217Client, FlowControlSuspendAndResume)
{
    Rfc2217Client client;
    agree(client);
    // 108 suspends the client's output and 109 resumes it.
    feed(client, bytes({IAC, SB, COMPORT, 108, IAC, SE}));
    EXPECT_TRUE(client.outputSuspended());
    feed(client, bytes({IAC, SB, COMPORT, 109, IAC, SE}));
    EXPECT_FALSE(client.outputSuspended());
}

TEST(Rfc2217Client, SignatureRequestIsAnswered)
{
    Rfc2217Client client;
    agree(client);
    // A code 100 with no text asks for the client's signature, which is answered under code 0 with
    // the client's name.
    EXPECT_EQ(feed(client, bytes({IAC, SB, COMPORT, 100, IAC, SE})).reply,
              bytes({IAC, SB, COMPORT, 0}) + "Quorvane" + bytes({IAC, SE}));
    EXPECT_TRUE(feed(client, bytes({IAC, SB, COMPORT, 100, 'x', IAC, SE})).reply.isEmpty())
        << "the server's own signature needs no answer";
}

struct BadInputCase {
    const char* name;
    QByteArray wire;
    QByteArray data;
    // Most cases expect no reply, so it defaults to empty.
    QByteArray reply = {};
};

class Rfc2217BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(Rfc2217BadInput, IgnoredAndTheDataKept)
{
    Rfc2217Client client;
    agree(client);
    const auto in = feed(client, GetParam().wire);
    EXPECT_EQ(in.data.toHex(' '), GetParam().data.toHex(' '));
    // Bad input must set no notification flag and leave the baud rate unset; only the surrounding
    // "a" and "b" come through as data.
    EXPECT_FALSE(in.modemStateSeen);
    EXPECT_FALSE(in.lineStateSeen);
    EXPECT_FALSE(client.serverSettings().baudRate);
    EXPECT_EQ(in.reply.toHex(' '), GetParam().reply.toHex(' '));
}

// 600 IAC bytes decode to 300 escaped 255s, past the same 256-byte limit that 100000 plain bytes
// exceed. A command or a stray byte after IAC inside a sub-negotiation abandons it, and the DO
// TTYPE there is still refused with WONT TTYPE.
INSTANTIATE_TEST_SUITE_P(Rfc2217Client, Rfc2217BadInput, testing::Values(
    BadInputCase{"TelnetCommands", "a" + bytes({IAC, 241, IAC, 249, IAC, 242, IAC, 243, IAC, 246}) + "b", "ab"},
    BadInputCase{"StrayByteAfterIac", "a" + bytes({IAC, 'x'}) + "b", "ab"},
    BadInputCase{"OtherOptionsSubnegotiation", "a" + bytes({IAC, SB, TTYPE, 0, 'v', 't', IAC, SE}) + "b", "ab"},
    BadInputCase{"EmptySubnegotiation", "a" + bytes({IAC, SB, IAC, SE}) + "b", "ab"},
    BadInputCase{"CodeWithoutValue", "a" + bytes({IAC, SB, COMPORT, 107, IAC, SE}) + "b", "ab"},
    BadInputCase{"ValueTooLong", "a" + bytes({IAC, SB, COMPORT, 106, 1, 2, IAC, SE}) + "b", "ab"},
    BadInputCase{"BaudTooShort", "a" + bytes({IAC, SB, COMPORT, 101, 0, 0x25, 0x80, IAC, SE}) + "b", "ab"},
    BadInputCase{"ClientCodeFromServer", "a" + bytes({IAC, SB, COMPORT, 7, 0x10, IAC, SE}) + "b", "ab"},
    BadInputCase{"UnknownCode", "a" + bytes({IAC, SB, COMPORT, 150, 1, IAC, SE}) + "b", "ab"},
    BadInputCase{"OverLongSubnegotiation",
                 "a" + bytes({IAC, SB, COMPORT, 101}) + QByteArray(100000, 'z') + bytes({IAC, SE}) + "b", "ab"},
    BadInputCase{"OverLongOfEscapes",
                 "a" + bytes({IAC, SB, COMPORT, 107}) + QByteArray(600, char(IAC)) + bytes({IAC, SE}) + "b", "ab"},
    BadInputCase{"SubnegotiationCutByACommand",
                 "a" + bytes({IAC, SB, COMPORT, 107, 0x10, IAC, DO, TTYPE}) + "b", "ab",
                 bytes({IAC, WONT, TTYPE})},
    BadInputCase{"SubnegotiationCutByAnEscapedByte",
                 "a" + bytes({IAC, SB, COMPORT, 107, 0x10, IAC, 'q'}) + "b", "ab"}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

TEST(Rfc2217Client, ReadingGoesOnAfterAnOverLongSubnegotiation)
{
    // Over 256 bytes the rest of a sub-negotiation is not stored; the next
    // one is read as usual.
    Rfc2217Client client;
    agree(client);
    // The first sub-negotiation runs 300 bytes past its code, over the storage limit. The second
    // one still reports ModemDsr from its value 0x20.
    const auto in = feed(client, bytes({IAC, SB, COMPORT, 107}) + QByteArray(300, 'z') + bytes({IAC, SE})
                                     + bytes({IAC, SB, COMPORT, 107, 0x20, IAC, SE}));
    EXPECT_TRUE(in.modemStateSeen);
    EXPECT_EQ(in.modemState, ComPort::ModemDsr);
}

} // namespace
} // namespace qv
