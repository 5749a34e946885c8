/*
 * Maps port numbers to device paths for the whole program. A lookup prefers a run-only override,
 * then a configured entry, then the default device. The reverse lookup finds a path's number the
 * same way. A new path gets the lowest number that no entry claims, that the caller's taken set
 * does not hold and whose default device does not exist, so recording it re-points no existing
 * port.
 */
#include "engine/PortMap.h"

#include <QFileInfo>

namespace qv {
namespace {

QString defaultDevice(int portNum)
{
    // Ports count from 1 and ttyS devices from 0: port 4 is /dev/ttyS3.
    return QStringLiteral("/dev/ttyS%1").arg(portNum - 1);
}

} // namespace

PortMap& PortMap::instance()
{
    // Created on the first call and shared by every caller.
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
    // An empty path removes the entry, so the port falls back to its default device.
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
    if (const int known = numberOf({path}))
        return known;
    return defaultNumberOf(path);
}

int PortMap::freeNumber(const QSet<int>& taken) const
{
    // A number whose default device exists is skipped, so a path recorded under it cannot hide
    // that device.
    return lowestFreeNumber(
        [&taken](int n) { return taken.contains(n) || QFileInfo::exists(defaultDevice(n)); });
}

int PortMap::numberForPath(const QString& path, const QSet<int>& taken)
{
    if (const int known = knownNumber(path))
        return known;
    const int portNum = freeNumber(taken);
    // Stored as a configured entry, so later lookups find the same number.
    m_configured.insert(portNum, path);
    return portNum;
}

int PortMap::numberOf(const QStringList& paths) const
{
    // Overrides are searched before configured entries, each in ascending number, so the first hit
    // wins even if a configured entry also names the path.
    for (const QMap<int, QString>* entries : {&m_overrides, &m_configured})
        for (auto it = entries->constBegin(); it != entries->constEnd(); ++it)
            if (paths.contains(*it))
                return it.key();
    return 0;
}

int PortMap::defaultNumberOf(const QString& path) const
{
    static const QString ttyS = QStringLiteral("/dev/ttyS");
    if (!path.startsWith(ttyS))
        return 0;
    bool ok = false;
    const QString suffix = path.mid(ttyS.size());
    // toInt also accepts spellings such as "03" or "+3"; the round trip below turns them away.
    const int index = suffix.toInt(&ok);
    // Only the canonical spelling is the default device of a number.
    if (!ok || index < 0 || QString::number(index) != suffix)
        return 0;
    const int portNum = index + 1;
    // A number that an entry claims opens another device, so its default path has no number.
    return m_configured.contains(portNum) || m_overrides.contains(portNum) ? 0 : portNum;
}

int PortMap::lowestFreeNumber(const std::function<bool(int)>& taken) const
{
    int portNum = 1;
    // Counts up from 1 to the first gap; with no taken function only the entries are checked.
    while (m_configured.contains(portNum) || m_overrides.contains(portNum) || (taken && taken(portNum)))
        ++portNum;
    return portNum;
}

} // namespace qv
