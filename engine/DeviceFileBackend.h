#pragma once

// A terminal device file: a UART, a USB adapter, a pseudo-terminal someone
// else made.

#include "engine/PortBackend.h"
#include "engine/Termios2.h"

namespace qv {

class DeviceFileBackend : public PortBackend {
public:
    explicit DeviceFileBackend(QString path) : m_path(std::move(path)) {}
    ~DeviceFileBackend() override;

    int open(const QString& displayName) override;
    void close() override;

private:
    QString m_path;
    int m_fd = -1;
    TtySavedSettings m_savedSettings{};
};

} // namespace qv
