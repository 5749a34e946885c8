#pragma once

// The client side of a Telnet connection (RFC 854) carrying the
// COM-PORT-OPTION (RFC 2217), which sets up and watches a serial port at the
// server's end. Bytes in, bytes out: the caller owns the socket, sends what
// start() and the commands return, feeds every received byte to receive()
// and sends back Incoming::reply.
//
// Data goes both ways in Telnet BINARY mode (RFC 856), so CR and NUL pass
// unchanged; the only escape is a data byte 255 doubled (IAC IAC), which
// appendData() adds and receive() removes. Option negotiation follows the
// Q method of RFC 1143, so no request is answered twice and no answer starts
// a loop: we offer and accept BINARY, SUPPRESS-GO-AHEAD (RFC 858) and, on our
// side only, COM-PORT-OPTION; everything else is refused.
//
// Sub-negotiations may only be sent once their option is agreed (RFC 855).
// Commands issued before the server agreed to COM-PORT-OPTION are therefore
// held and go out, after the notification masks, in the reply to the
// server's agreement; they are dropped if the server refuses the option.

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

namespace qv {

// The values RFC 2217 gives the command parameters.
namespace ComPort {

// SET-PARITY
inline constexpr quint8 ParityNone = 1;
inline constexpr quint8 ParityOdd = 2;
inline constexpr quint8 ParityEven = 3;
inline constexpr quint8 ParityMark = 4;
inline constexpr quint8 ParitySpace = 5;

// SET-STOPSIZE
inline constexpr quint8 StopBitsOne = 1;
inline constexpr quint8 StopBitsTwo = 2;
inline constexpr quint8 StopBitsOneAndHalf = 3;

// SET-CONTROL. "Outbound" is what the server's port sends to its device,
// "inbound" what the device sends to it.
inline constexpr quint8 RequestFlowControl = 0;
inline constexpr quint8 FlowNone = 1;
inline constexpr quint8 FlowXonXoff = 2;
inline constexpr quint8 FlowHardware = 3;
inline constexpr quint8 RequestBreak = 4;
inline constexpr quint8 BreakOn = 5;
inline constexpr quint8 BreakOff = 6;
inline constexpr quint8 RequestDtr = 7;
inline constexpr quint8 DtrOn = 8;
inline constexpr quint8 DtrOff = 9;
inline constexpr quint8 RequestRts = 10;
inline constexpr quint8 RtsOn = 11;
inline constexpr quint8 RtsOff = 12;
inline constexpr quint8 RequestInboundFlowControl = 13;
inline constexpr quint8 InboundFlowNone = 14;
inline constexpr quint8 InboundFlowXonXoff = 15;
inline constexpr quint8 InboundFlowHardware = 16;
inline constexpr quint8 FlowDcd = 17;
inline constexpr quint8 InboundFlowDtr = 18;
inline constexpr quint8 FlowDsr = 19;

// PURGE-DATA: the server's buffers to empty.
inline constexpr quint8 PurgeReceive = 1;
inline constexpr quint8 PurgeTransmit = 2;
inline constexpr quint8 PurgeBoth = 3;

// NOTIFY-LINESTATE bits
inline constexpr quint8 LineTimeoutError = 0x80;
inline constexpr quint8 LineShiftRegisterEmpty = 0x40;
inline constexpr quint8 LineHoldingRegisterEmpty = 0x20;
inline constexpr quint8 LineBreak = 0x10;
inline constexpr quint8 LineFramingError = 0x08;
inline constexpr quint8 LineParityError = 0x04;
inline constexpr quint8 LineOverrunError = 0x02;
inline constexpr quint8 LineDataReady = 0x01;

// NOTIFY-MODEMSTATE bits: the line levels in the high nibble, what changed
// since the last notification in the low one.
inline constexpr quint8 ModemRlsd = 0x80;
inline constexpr quint8 ModemRing = 0x40;
inline constexpr quint8 ModemDsr = 0x20;
inline constexpr quint8 ModemCts = 0x10;
inline constexpr quint8 ModemDeltaRlsd = 0x08;
inline constexpr quint8 ModemRingTrailingEdge = 0x04;
inline constexpr quint8 ModemDeltaDsr = 0x02;
inline constexpr quint8 ModemDeltaCts = 0x01;
inline constexpr quint8 ModemDeltaMask = 0x0F;

} // namespace ComPort

class Rfc2217Client {
public:
    // What one call of receive() found. receive() only adds to it, so start
    // each read with a fresh one.
    struct Incoming {
        QByteArray data;    // the payload, escapes undone
        QByteArray reply;   // to send to the server, in this order
        bool modemStateSeen = false;
        quint8 modemState = 0;      // the latest NOTIFY-MODEMSTATE
        quint8 modemDeltas = 0;     // the delta bits of all of them, ORed
        bool lineStateSeen = false;
        quint8 lineState = 0;       // every NOTIFY-LINESTATE, ORed
    };

    // The last value the server reported for each setting, in its answers to
    // our commands (the same codes with 100 added); none before the first.
    struct ServerSettings {
        std::optional<quint32> baudRate;
        std::optional<quint8> dataSize;
        std::optional<quint8> parity;
        std::optional<quint8> stopSize;
        std::optional<quint8> control;
    };

    // The line-state events asked for: breaks and line errors.
    static constexpr quint8 LineStateMask = ComPort::LineBreak | ComPort::LineFramingError
        | ComPort::LineParityError | ComPort::LineOverrunError;
    // Sub-negotiations longer than this are dropped unread.
    static constexpr qsizetype MaxSubnegotiation = 256;

    // The opening negotiation, to send as soon as the connection is up.
    QByteArray start();

    // Appends `count` data bytes to `wire`, each 255 doubled. One search and
    // one append when the data holds no 255.
    static void appendData(QByteArray& wire, const char* data, qsizetype count);

    void receive(const char* wire, qsizetype count, Incoming& out);

    // Commands for the server's port. A value of 0 asks for the current
    // setting instead of changing it.
    QByteArray setBaudRate(quint32 baud);
    QByteArray setDataSize(quint8 bits);
    QByteArray setParity(quint8 parity);
    QByteArray setStopSize(quint8 stopSize);
    QByteArray setControl(quint8 control);
    QByteArray purgeData(quint8 which);

    bool comPortAgreed() const { return m_us[OptionComPort] == Q::Yes; }
    // The server said DONT COM-PORT-OPTION (or WONT while our offer was
    // open): the connection carries data only.
    bool comPortRefused() const { return m_comPortRefused; }
    // FLOWCONTROL-SUSPEND from the server: it wants no data until it sends
    // FLOWCONTROL-RESUME.
    bool outputSuspended() const { return m_outputSuspended; }
    const ServerSettings& serverSettings() const { return m_reported; }

    // Telnet option codes used here.
    static constexpr quint8 OptionBinary = 0;
    static constexpr quint8 OptionEcho = 1;
    static constexpr quint8 OptionSuppressGoAhead = 3;
    static constexpr quint8 OptionComPort = 44;

private:
    // RFC 1143's state of one option on one side (without its queue bit:
    // we never change our mind while a request is open).
    enum class Q : quint8 { No, Yes, WantNo, WantYes };
    enum class State : quint8 { Data, Iac, Will, Wont, Do, Dont, Sub, SubIac };

    void onWill(quint8 option, QByteArray& reply);
    void onWont(quint8 option, QByteArray& reply);
    void onDo(quint8 option, QByteArray& reply);
    void onDont(quint8 option, QByteArray& reply);
    void onSubnegotiation(Incoming& out);
    void onComPortAgreed(QByteArray& reply);
    QByteArray command(quint8 code, const char* value, qsizetype size);

    State m_state = State::Data;
    std::array<Q, 256> m_us{};      // options we perform
    std::array<Q, 256> m_him{};     // options the server performs
    QByteArray m_sub;               // the sub-negotiation being read
    bool m_subTooLong = false;
    bool m_comPortRefused = false;
    bool m_outputSuspended = false;
    QByteArray m_held;              // commands waiting for the agreement
    ServerSettings m_reported;
};

} // namespace qv
