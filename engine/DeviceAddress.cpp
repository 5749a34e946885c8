/*
 * Turns a device name into a DeviceAddress, or into an error message returned in ParsedDeviceName
 * rather than thrown. A "pty:" prefix is tested first, then a scheme before "://", which routes
 * "rfc2217" and "tcp" to the host:port parser. Every other name is a device file. IsDeviceName
 * applies the same prefix and scheme tests, plus a leading slash, to typed text.
 */
#include "engine/DeviceAddress.h"

#include <QRegularExpression>

namespace qv {
namespace {

const QString PtyPrefix = QStringLiteral("pty:");
const QString SchemeMark = QStringLiteral("://");

// The length of a leading "scheme" before "://", or 0.
qsizetype schemeLength(const QString& name)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*(?=://)"));
    const QRegularExpressionMatch match = scheme.match(name);
    return match.hasMatch() ? match.capturedLength() : 0;
}

ParsedDeviceName failed(const QString& error)
{
    return {{}, error};
}

// "host:port" or "[v6]:port".
ParsedDeviceName parseHostPort(DeviceKind kind, const QString& name, const QString& rest)
{
    QString host;
    QString portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        // The bracket must be followed directly by ':', so "[::1]80" and "[::1]" fail.
        if (close < 0 || rest.mid(close + 1, 1) != QStringLiteral(":"))
            return failed(QStringLiteral("'%1' needs [address]:port").arg(name));
        host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
    } else {
        // The last colon splits host from port, so an unbracketed "::1:80" leaves host "::1",
        // which the next check rejects.
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0)
            return failed(QStringLiteral("'%1' needs host:port").arg(name));
        host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (host.contains(u':'))
            return failed(QStringLiteral("'%1': write an IPv6 address in brackets, [address]:port").arg(name));
    }
    if (host.isEmpty())
        return failed(QStringLiteral("'%1' needs a host").arg(name));
    if (host.contains(u'/') || portText.contains(u'/'))
        return failed(QStringLiteral("'%1' takes no path, only host:port").arg(name));
    bool ok = false;
    const int port = portText.toInt(&ok);
    // The round-trip check also rejects text that toInt reads as a valid number but that does not
    // print back the same, such as "080" or "+80".
    if (!ok || port < 1 || port > 65535 || portText != QString::number(port))
        return failed(QStringLiteral("'%1': the port must be a number from 1 to 65535").arg(name));
    return {{kind, {}, host, port}, {}};
}

} // namespace

ParsedDeviceName ParseDeviceName(const QString& name)
{
    if (name.isEmpty())
        return failed(QStringLiteral("No device given"));
    if (name.startsWith(PtyPrefix)) {
        const QString path = name.mid(PtyPrefix.size());
        if (!path.startsWith(u'/'))
            return failed(QStringLiteral("'%1' needs an absolute path for the link, as in pty:/tmp/quorvane/DTE").arg(name));
        if (path.endsWith(u'/'))
            return failed(QStringLiteral("'%1' names a folder, not a link").arg(name));
        return {{DeviceKind::Pty, path, {}, 0}, {}};
    }
    if (const qsizetype mark = schemeLength(name)) {
        const QString scheme = name.left(mark).toLower();
        const QString rest = name.mid(mark + SchemeMark.size());
        if (scheme == QLatin1String("rfc2217"))
            return parseHostPort(DeviceKind::Rfc2217, name, rest);
        if (scheme == QLatin1String("tcp"))
            return parseHostPort(DeviceKind::Tcp, name, rest);
        return failed(QStringLiteral("'%1': unknown kind of device '%2://'").arg(name, name.left(mark)));
    }
    // Any remaining name, relative ones like "ttyUSB0" included, is used unchanged as the device
    // file path.
    return {{DeviceKind::Device, name, {}, 0}, {}};
}

bool IsDeviceName(const QString& text)
{
    const QString name = text.trimmed();
    // Only this test trims the text, so a name with surrounding spaces can count as a device name
    // here and still keep those spaces in ParseDeviceName.
    return name.startsWith(u'/') || name.startsWith(PtyPrefix) || schemeLength(name) > 0;
}

} // namespace qv
