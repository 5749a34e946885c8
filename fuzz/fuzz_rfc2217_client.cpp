// libFuzzer target: any bytes as a server's side of an RFC 2217 Telnet
// connection, read by Rfc2217Client. The first input byte picks where the
// rest is cut in two; read whole, in those two pieces and byte by byte, it
// must give the same data, replies, notifications and state. The data is
// never longer than the input and goes through appendData and a second
// client unchanged, and every command is one well-formed sub-negotiation
// once the option is agreed and nothing before.

#include "fuzz/FuzzCheck.h"

#include "engine/Rfc2217Client.h"

#include <cstddef>
#include <cstdint>

namespace {

using qv::Rfc2217Client;

struct Result {
    Rfc2217Client::Incoming in;
    bool agreed = false;
    bool refused = false;
    bool suspended = false;
    Rfc2217Client::ServerSettings settings;
};

// Feeds `wire` in pieces of at most `piece` bytes (0: in one go), and once
// more, after a cut at `cut`.
Result read(const QByteArray& wire, qsizetype piece, qsizetype cut = -1)
{
    Rfc2217Client client;
    client.start();
    Result r;
    if (cut >= 0) {
        client.receive(wire.constData(), cut, r.in);
        client.receive(wire.constData() + cut, wire.size() - cut, r.in);
    } else {
        const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(wire.size(), 1);
        for (qsizetype from = 0; from < wire.size(); from += step)
            client.receive(wire.constData() + from, qMin(step, wire.size() - from), r.in);
    }
    r.agreed = client.comPortAgreed();
    r.refused = client.comPortRefused();
    r.suspended = client.outputSuspended();
    r.settings = client.serverSettings();
    return r;
}

bool same(const Result& a, const Result& b)
{
    return a.in.data == b.in.data && a.in.reply == b.in.reply && a.in.modemStateSeen == b.in.modemStateSeen
        && a.in.modemState == b.in.modemState && a.in.modemDeltas == b.in.modemDeltas
        && a.in.lineStateSeen == b.in.lineStateSeen && a.in.lineState == b.in.lineState && a.agreed == b.agreed
        && a.refused == b.refused && a.suspended == b.suspended && a.settings.baudRate == b.settings.baudRate
        && a.settings.dataSize == b.settings.dataSize && a.settings.parity == b.settings.parity
        && a.settings.stopSize == b.settings.stopSize && a.settings.control == b.settings.control;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray wire(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = wire.isEmpty() ? 0 : data[0] % (wire.size() + 1);

    const Result whole = read(wire, 0);
    Check(whole.in.data.size() <= wire.size());
    Check(same(whole, read(wire, 0, cut)));
    Check(same(whole, read(wire, 1)));
    Check(!(whole.agreed && whole.refused));

    // The payload survives escaping and a second reading.
    QByteArray escaped;
    Rfc2217Client::appendData(escaped, whole.in.data.constData(), whole.in.data.size());
    Check(escaped.size() == whole.in.data.size() + whole.in.data.count(char(0xFF)));
    Rfc2217Client second;
    Rfc2217Client::Incoming again;
    second.receive(escaped.constData(), escaped.size(), again);
    Check(again.data == whole.in.data);
    Check(again.reply.isEmpty());

    // After this input, a command is a whole sub-negotiation if the option
    // is agreed and nothing (held or dropped) if not.
    Rfc2217Client client;
    client.start();
    Rfc2217Client::Incoming in;
    client.receive(wire.constData(), wire.size(), in);
    const quint32 baud = wire.size() >= 4 ? quint32(quint8(wire[0])) << 24 | quint32(quint8(wire[1])) << 16
            | quint32(quint8(wire[2])) << 8 | quint32(quint8(wire[3]))
                                          : 0xFF00;
    const QByteArray command = client.setBaudRate(baud);
    if (client.comPortAgreed()) {
        Check(command.startsWith(QByteArray("\xFF\xFA\x2C\x01", 4)));
        Check(command.endsWith(QByteArray("\xFF\xF0", 2)));
        Check(command.size() >= 10 && command.size() <= 14);
    } else {
        Check(command.isEmpty());
    }
    return 0;
}
