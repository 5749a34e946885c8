/*
 * Implements the byte-level client: start() sends the opening requests, receive() runs a state
 * machine that separates payload from Telnet commands, and the on* handlers keep the RFC 1143
 * states in m_us and m_him and write their answers into Incoming::reply. The parser state, option
 * tables, held commands and reported settings persist between calls, so a command split across two
 * reads is completed by the next receive(). The set* commands build COM-PORT-OPTION
 * sub-negotiations through command(), which returns them, holds them in m_held until agreement, or
 * drops them after a refusal.
 */
#include "engine/Rfc2217Client.h"

#include <cstring>

namespace qv {

namespace {

// Telnet commands (RFC 854)
constexpr char Iac = char(255);
constexpr char Dont = char(254);
constexpr char Do = char(253);
constexpr char Wont = char(252);
constexpr char Will = char(251);
constexpr char Sb = char(250);
constexpr char Se = char(240);

// COM-PORT-OPTION command codes; the server answers with the code plus 100.
constexpr quint8 Signature = 0;
constexpr quint8 SetBaudRate = 1;
constexpr quint8 SetDataSize = 2;
constexpr quint8 SetParity = 3;
constexpr quint8 SetStopSize = 4;
constexpr quint8 SetControl = 5;
constexpr quint8 NotifyLineState = 6;
constexpr quint8 NotifyModemState = 7;
constexpr quint8 FlowControlSuspend = 8;
constexpr quint8 FlowControlResume = 9;
constexpr quint8 SetLineStateMask = 10;
constexpr quint8 SetModemStateMask = 11;
constexpr quint8 PurgeData = 12;
constexpr quint8 ServerCode = 100;

// What a signature request from the server is answered with.
constexpr char ClientSignature[] = "Quorvane";

// Three bytes, IAC verb option: for example IAC DO 0 asks for BINARY.
void appendNegotiation(QByteArray& wire, char verb, quint8 option)
{
    wire.append(Iac).append(verb).append(char(option));
}

// The options we agree to perform ourselves: BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION.
bool weSupport(quint8 option)
{
    return option == Rfc2217Client::OptionBinary || option == Rfc2217Client::OptionSuppressGoAhead
        || option == Rfc2217Client::OptionComPort;
}

// The server acting as a com port client makes no sense: only our side
// offers COM-PORT-OPTION.
bool serverMay(quint8 option)
{
    return option == Rfc2217Client::OptionBinary || option == Rfc2217Client::OptionSuppressGoAhead;
}

} // namespace

QByteArray Rfc2217Client::start()
{
    QByteArray wire;
    // A request goes out only from state No, so calling start() again adds nothing for options
    // already being negotiated.
    const auto offer = [&](quint8 option) {
        if (m_us[option] == Q::No) {
            m_us[option] = Q::WantYes;
            appendNegotiation(wire, Will, option);
        }
    };
    const auto ask = [&](quint8 option) {
        if (m_him[option] == Q::No) {
            m_him[option] = Q::WantYes;
            appendNegotiation(wire, Do, option);
        }
    };
    // On a fresh object this yields five three-byte requests, 15 bytes in all.
    offer(OptionComPort);
    offer(OptionBinary);
    ask(OptionBinary);
    ask(OptionSuppressGoAhead);
    offer(OptionSuppressGoAhead);
    return wire;
}

void Rfc2217Client::appendData(QByteArray& wire, const char* data, qsizetype count)
{
    const char* p = data;
    const char* const end = data + count;
    while (p < end) {
        // memchr finds the next 255; the piece up to and including it is appended and then one
        // more IAC, so 41 FF 42 goes out as 41 FF FF 42.
        const auto* iac = static_cast<const char*>(std::memchr(p, 0xFF, size_t(end - p)));
        if (!iac) {
            wire.append(p, end - p);
            return;
        }
        wire.append(p, iac + 1 - p).append(Iac);
        p = iac + 1;
    }
}

void Rfc2217Client::receive(const char* wire, qsizetype count, Incoming& out)
{
    const char* p = wire;
    const char* const end = wire + count;
    while (p < end) {
        if (m_state == State::Data) {
            // Commands are rare: the data up to the next IAC goes over in one piece.
            const auto* iac = static_cast<const char*>(std::memchr(p, 0xFF, size_t(end - p)));
            // Everything up to the IAC, or to the end when there is none, is payload.
            out.data.append(p, (iac ? iac : end) - p);
            if (!iac)
                return;
            // An IAC at the very end of a chunk leaves m_state at Iac, and the next call reads its
            // command byte.
            m_state = State::Iac;
            p = iac + 1;
            continue;
        }
        const char byte = *p++;
        switch (m_state) {
        // Never reached: the branch above handles the Data state before this switch.
        case State::Data:
            break;
        case State::Iac:
            switch (byte) {
            // IAC IAC is one data byte 255.
            case Iac: out.data.append(Iac); m_state = State::Data; break;
            case Will: m_state = State::Will; break;
            case Wont: m_state = State::Wont; break;
            case Do: m_state = State::Do; break;
            case Dont: m_state = State::Dont; break;
            case Sb:
                // A new sub-negotiation starts empty, with the overflow flag from the last one
                // cleared.
                m_sub.clear();
                m_subTooLong = false;
                m_state = State::Sub;
                break;
            default:    // NOP, GA, DM, BRK, AYT ... and stray bytes carry nothing for us
                m_state = State::Data;
            }
            break;
        case State::Will: onWill(quint8(byte), out.reply); m_state = State::Data; break;
        case State::Wont: onWont(quint8(byte), out.reply); m_state = State::Data; break;
        case State::Do: onDo(quint8(byte), out.reply); m_state = State::Data; break;
        case State::Dont: onDont(quint8(byte), out.reply); m_state = State::Data; break;
        case State::Sub:
            if (byte == Iac) {
                m_state = State::SubIac;
            } else if (m_sub.size() < MaxSubnegotiation) {
                m_sub.append(byte);
            } else {
                m_subTooLong = true;
            }
            break;
        case State::SubIac:
            if (byte == Iac) {
                if (m_sub.size() < MaxSubnegotiation)
                    m_sub.append(Iac);
                else
                    m_subTooLong = true;
                m_state = State::Sub;
            } else if (byte == Se) {
                // An overlong one is dropped here without being parsed.
                if (!m_subTooLong)
                    onSubnegotiation(out);
                m_sub.clear();
                m_state = State::Data;
            } else {
                // A command inside a sub-negotiation means its end was lost:
                // drop it and take the command as it comes.
                m_sub.clear();
                m_state = State::Iac;
                // Stepping back makes this byte be read again as the command that follows the IAC.
                --p;
            }
            break;
        }
    }
}

void Rfc2217Client::onWill(quint8 option, QByteArray& reply)
{
    // A reference into the table, so the assignments below change the stored state.
    Q& him = m_him[option];
    switch (him) {
    case Q::No:
        // An unrequested WILL: BINARY and SUPPRESS-GO-AHEAD are accepted with DO; anything else,
        // e.g. WILL 44, gets DONT and stays No.
        if (serverMay(option)) {
            him = Q::Yes;
            appendNegotiation(reply, Do, option);
        } else {
            appendNegotiation(reply, Dont, option);
        }
        break;
    case Q::Yes:
        // Already agreed: no answer, which keeps a repeated WILL from starting a loop.
        break;
    case Q::WantYes:
        // The server's agreement to our DO needs no answer.
        him = Q::Yes;
        break;
    case Q::WantNo:     // DONT answered by WILL: the server insists; we leave it
        him = Q::No;
        break;
    }
}

void Rfc2217Client::onWont(quint8 option, QByteArray& reply)
{
    // WONT COM-PORT-OPTION while our offer is open is a refusal in the
    // wrong words.
    if (option == OptionComPort && m_us[option] == Q::WantYes)
        onDont(option, reply);
    Q& him = m_him[option];
    // Only an agreed option needs DONT as acknowledgement; from WantYes a WONT is a refusal and
    // just returns to No.
    if (him == Q::Yes)
        appendNegotiation(reply, Dont, option);
    him = Q::No;
}

void Rfc2217Client::onDo(quint8 option, QByteArray& reply)
{
    Q& us = m_us[option];
    switch (us) {
    case Q::No:
        if (weSupport(option)) {
            // Set to Yes before onComPortAgreed(), so command() there sees comPortAgreed() true
            // and returns its bytes rather than holding them.
            us = Q::Yes;
            appendNegotiation(reply, Will, option);
            if (option == OptionComPort)
                onComPortAgreed(reply);
        } else {
            appendNegotiation(reply, Wont, option);
        }
        break;
    case Q::Yes:
        break;
    case Q::WantYes:
        // Our WILL was accepted; for COM-PORT-OPTION the masks and held commands go out now, after
        // the Yes above.
        us = Q::Yes;
        if (option == OptionComPort)
            onComPortAgreed(reply);
        break;
    case Q::WantNo:
        us = Q::No;
        break;
    }
}

void Rfc2217Client::onDont(quint8 option, QByteArray& reply)
{
    Q& us = m_us[option];
    if (us == Q::Yes)
        appendNegotiation(reply, Wont, option);
    us = Q::No;
    if (option == OptionComPort) {
        // Refusal turns holding off: command() drops later commands instead of keeping them, and
        // those already held are discarded.
        m_comPortRefused = true;
        m_held.clear();
    }
}

void Rfc2217Client::onComPortAgreed(QByteArray& reply)
{
    m_comPortRefused = false;
    // The line-state mask asks for breaks and line errors; the modem mask 0xFF asks for every
    // modem bit.
    const char lineMask = char(LineStateMask);
    const char modemMask = char(0xFF);
    reply.append(command(SetLineStateMask, &lineMask, 1));
    reply.append(command(SetModemStateMask, &modemMask, 1));
    // Held commands follow the masks in the order they were issued.
    reply.append(m_held);
    m_held.clear();
}

void Rfc2217Client::onSubnegotiation(Incoming& out)
{
    // m_sub holds the option byte, the command code and then the value, escapes already undone;
    // anything not for COM-PORT-OPTION or shorter than two bytes is ignored.
    if (m_sub.size() < 2 || quint8(m_sub[0]) != OptionComPort)
        return;
    const quint8 code = quint8(m_sub[1]);
    const QByteArray value = m_sub.mid(2);
    const auto byteValue = [&]() -> std::optional<quint8> {
        if (value.size() != 1)
            return std::nullopt;
        return quint8(value[0]);
    };
    switch (code) {
    // Code 100: the server's signature, or its request for ours when the value is empty.
    case ServerCode + Signature:
        // An empty signature asks for ours.
        if (value.isEmpty() && comPortAgreed())
            out.reply.append(command(Signature, ClientSignature, qsizetype(sizeof ClientSignature - 1)));
        break;
    case ServerCode + SetBaudRate:
        // Four bytes, most significant first: 00 01 C2 00 gives 115200. Any other length leaves
        // the setting unchanged.
        if (value.size() == 4)
            m_reported.baudRate = quint32(quint8(value[0])) << 24 | quint32(quint8(value[1])) << 16
                | quint32(quint8(value[2])) << 8 | quint32(quint8(value[3]));
        break;
    case ServerCode + SetDataSize:
        if (auto v = byteValue())
            m_reported.dataSize = v;
        break;
    case ServerCode + SetParity:
        if (auto v = byteValue())
            m_reported.parity = v;
        break;
    case ServerCode + SetStopSize:
        if (auto v = byteValue())
            m_reported.stopSize = v;
        break;
    case ServerCode + SetControl:
        if (auto v = byteValue())
            m_reported.control = v;
        break;
    case ServerCode + NotifyLineState:
        if (auto v = byteValue()) {
            out.lineStateSeen = true;
            // ORed, so several notifications in one read all count.
            out.lineState |= *v;
        }
        break;
    case ServerCode + NotifyModemState:
        if (auto v = byteValue()) {
            out.modemStateSeen = true;
            out.modemState = *v;
            // The latest state replaces the earlier one while deltas accumulate: 0x31 then 0x10
            // leaves modemState 0x10 and deltas 0x01.
            out.modemDeltas |= *v & ComPort::ModemDeltaMask;
        }
        break;
    case ServerCode + FlowControlSuspend:
        m_outputSuspended = true;
        break;
    case ServerCode + FlowControlResume:
        m_outputSuspended = false;
        break;
    default:    // mask and purge answers, and codes we do not know
        break;
    }
}

QByteArray Rfc2217Client::command(quint8 code, const char* value, qsizetype size)
{
    QByteArray wire;
    // Four header bytes and IAC SE, plus room for every value byte doubled.
    wire.reserve(6 + 2 * size);
    wire.append(Iac).append(Sb).append(char(OptionComPort)).append(char(code));
    appendData(wire, value, size);
    wire.append(Iac).append(Se);
    // Agreed: the bytes are for the caller to send now.
    if (comPortAgreed())
        return wire;
    // Not yet agreed and not refused: held for onComPortAgreed(); either way the caller gets
    // nothing to send.
    if (!m_comPortRefused)
        m_held.append(wire);
    return {};
}

QByteArray Rfc2217Client::setBaudRate(quint32 baud)
{
    // Sent most significant byte first, so 9600 becomes 00 00 25 80.
    const char value[4] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
    return command(SetBaudRate, value, 4);
}

QByteArray Rfc2217Client::setDataSize(quint8 bits)
{
    const char value = char(bits);
    return command(SetDataSize, &value, 1);
}

QByteArray Rfc2217Client::setParity(quint8 parity)
{
    const char value = char(parity);
    return command(SetParity, &value, 1);
}

QByteArray Rfc2217Client::setStopSize(quint8 stopSize)
{
    const char value = char(stopSize);
    return command(SetStopSize, &value, 1);
}

QByteArray Rfc2217Client::setControl(quint8 control)
{
    const char value = char(control);
    return command(SetControl, &value, 1);
}

QByteArray Rfc2217Client::purgeData(quint8 which)
{
    const char value = char(which);
    return command(PurgeData, &value, 1);
}

} // namespace qv
