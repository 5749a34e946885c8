#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

// The one place where port numbers meet devices. Port n opens the device
// given for it (an override for this run first, then the "Ports" section of
// CONFIG.INI, key "COM<n>"), else /dev/ttyS<n-1>.
class PortMap {
public:
    static PortMap& instance();

    QString devicePath(int portNum) const;
    // "COM5 (/dev/ttyUSB0)": how messages name a port.
    QString displayName(int portNum) const;
    static QString portName(int portNum) { return QStringLiteral("COM%1").arg(portNum); }

    // Entries read from (and written back to) the "Ports" section.
    void setConfigured(int portNum, const QString& path);
    QMap<int, QString> configured() const { return m_configured; }
    void clearConfigured() { m_configured.clear(); }

    // Entries for this run only (the headless front end's --port).
    void setOverride(int portNum, const QString& path);
    void clearOverrides() { m_overrides.clear(); }

    // The number a device path already has: an override, a "Ports" entry, or
    // the number whose default device it is; 0 when it has none.
    int knownNumber(const QString& path) const;
    // The lowest number that is neither mapped nor backed by an existing
    // default device, and is none of taken (the numbers other sides use), so
    // that recording a path under it re-points nothing.
    int freeNumber(const QSet<int>& taken = {}) const;
    // The number under which a device path is reached: its known number, or
    // else a free one (avoiding taken) under which the path is recorded.
    int numberForPath(const QString& path, const QSet<int>& taken = {});

    // The number an override or a configured entry gives to one of paths
    // (the names of one device), or 0.
    int numberOf(const QStringList& paths) const;
    // The number whose default device path is, when no entry claims that
    // number: /dev/ttyS3 is port 4. 0 for any other path.
    int defaultNumberOf(const QString& path) const;
    // The lowest port number no entry claims and taken does not hold (a
    // number whose default device is in use, a number another side uses).
    // Every new device is numbered by it.
    int lowestFreeNumber(const std::function<bool(int)>& taken = {}) const;

private:
    QMap<int, QString> m_configured;
    QMap<int, QString> m_overrides;
};

} // namespace qv
