#include "engine/PortMap.h"

#include <QFileInfo>

namespace qv {
namespace {

QString defaultDevice(int portNum)
{
    return QStringLiteral("/dev/ttyS%1").arg(portNum - 1);
}

} // namespace

PortMap& PortMap::instance()
{
    static PortMap map;
    return map;
}

QString PortMap::devicePath(int portNum) const
{
    if (auto it = m_overrides.constFind(portNum); it != m_overrides.constEnd())
        return *it;
    if (auto it = m_configured.constFind(portNum); it != m_configured.constEnd())
        return *it;
    return defaultDevice(portNum);
}

QString PortMap::displayName(int portNum) const
{
    return QStringLiteral("%1 (%2)").arg(portName(portNum), devicePath(portNum));
}

void PortMap::setConfigured(int portNum, const QString& path)
{
    if (path.isEmpty())
        m_configured.remove(portNum);
    else
        m_configured.insert(portNum, path);
}

void PortMap::setOverride(int portNum, const QString& path)
{
    m_overrides.insert(portNum, path);
}

int PortMap::knownNumber(const QString& path) const
{
    for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it)
        if (*it == path)
            return it.key();
    for (auto it = m_configured.constBegin(); it != m_configured.constEnd(); ++it)
        if (*it == path)
            return it.key();
    static const QString ttyS = QStringLiteral("/dev/ttyS");
    if (path.startsWith(ttyS)) {
        bool ok = false;
        const QString suffix = path.mid(ttyS.size());
        const int index = suffix.toInt(&ok);
        // Only the canonical spelling is the default device of a number.
        if (ok && index >= 0 && QString::number(index) == suffix && !m_configured.contains(index + 1)
            && !m_overrides.contains(index + 1))
            return index + 1;
    }
    return 0;
}

int PortMap::freeNumber(const QSet<int>& taken) const
{
    int portNum = 1;
    while (m_configured.contains(portNum) || m_overrides.contains(portNum) || taken.contains(portNum)
           || QFileInfo::exists(defaultDevice(portNum)))
        ++portNum;
    return portNum;
}

int PortMap::numberForPath(const QString& path, const QSet<int>& taken)
{
    if (const int known = knownNumber(path))
        return known;
    const int portNum = freeNumber(taken);
    m_configured.insert(portNum, path);
    return portNum;
}

} // namespace qv
