#include "engine/DevicePort.h"

#include "engine/DeviceAddress.h"
#include "engine/PortBackend.h"
#include "engine/PortMap.h"
#include "engine/PortTypes.h"

#include <QCoreApplication>
#include <QThread>

namespace qv {
namespace {

// Why the line parameters cannot be set on any device, or an empty string
// when they can: "4 data bits", "1.5 stop bits with 8 data bits".
QString UnsupportedLineSettings(TVaDatabits databits, TVaStopbits stopbits)
{
    const int bits = DatabitsCount(databits);
    if (bits < 5 || bits > 8)
        return QStringLiteral("%1 data bits").arg(bits);
    if (stopbits == sb15 && bits != 5)
        return QStringLiteral("1.5 stop bits with %1 data bits").arg(bits);
    return {};
}

} // namespace

DevicePort::DevicePort() = default;

DevicePort::~DevicePort()
{
    if (isOpen()) {
        m_open = false;
        m_driver->close();
    }
}

void DevicePort::RequireSupportedLineSettings() const
{
    if (const QString reason = UnsupportedLineSettings(Databits(), Stopbits()); !reason.isEmpty())
        throw EVaCommError(QStringLiteral("Device %1 does not support %2").arg(DisplayName(), reason).toStdString());
}

void DevicePort::doOpen()
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw EVaCommError(QStringLiteral("Port %1 must be opened on the main thread").arg(DisplayName()).toStdString());
    RequireSupportedLineSettings();

    const QString name = PortMap::instance().devicePath(PortNum());
    const ParsedDeviceName parsed = ParseDeviceName(name);
    if (!parsed.ok())
        FailCantOpen(DisplayName(), parsed.error);
    retireDriver();
    m_driver = MakePortDriver(parsed.address, *this);
    try {
        m_driver->open();
    } catch (...) {
        m_driver.reset();
        throw;
    }
    m_open = true;
    m_devicePath = name;
}

void DevicePort::doClose()
{
    m_open = false;
    m_devicePath.clear();
    m_driver->close();
    retireDriver();
}

// A close may come from inside one of the driver's own callbacks: the driver
// is deleted from the event loop, once that callback is over.
void DevicePort::retireDriver()
{
    if (!m_driver)
        return;
    std::shared_ptr<PortDriver> spent(std::move(m_driver));
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [spent] {}, Qt::QueuedConnection);
}

} // namespace qv
