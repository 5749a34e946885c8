#pragma once

#include "engine/PortTypes.h"

#include <QtGlobal>

#include <optional>

namespace qv {

// The DTR/DSR side of flow control, which the Linux serial drivers do not
// offer, decided from the port's settings and the line levels:
//  - OutDsrFlow: output waits while DSR is low;
//  - DsrSensitivity: characters received while DSR is low are ignored;
//  - dtrHandshake: DTR drops when the input queue fills to XoffLimit below
//    ReadSize and rises again once it has drained to XonLimit.
// A device without modem lines (a pseudo-terminal) has no DSR to obey, so
// neither rule about DSR applies to it.
class DtrDsrHandshake {
public:
    DtrDsrHandshake() = default;
    DtrDsrHandshake(const TVaFlowControl& flow, const TVaBuffers& buffers, bool hasModemLines)
        : m_flow(flow), m_buffers(buffers), m_hasModemLines(hasModemLines) {}

    // Whether DSR governs output at all; when it does not, there is no need
    // to read it before a write.
    bool obeysDsrOnWrite() const { return m_hasModemLines && m_flow.OutDsrFlow; }
    bool holdWrites(bool dsrHigh) const { return obeysDsrOnWrite() && !dsrHigh; }
    bool dropReceived(bool dsrHigh) const { return m_hasModemLines && m_flow.DsrSensitivity && !dsrHigh; }

    // DTR level when the port opens or its settings change.
    bool dtrAtOpen() const { return DtrHighAtOpen(m_flow); }

    // Under dtrHandshake, the level DTR must change to for this many queued
    // input bytes; nothing when it stays as it is.
    std::optional<bool> dtrForQueue(qint64 queued, bool dtrHigh) const
    {
        if (m_flow.ControlDtr != dtrHandshake)
            return std::nullopt;
        if (dtrHigh && queued >= qint64(m_buffers.ReadSize) - m_buffers.XoffLimit)
            return false;
        if (!dtrHigh && queued <= m_buffers.XonLimit)
            return true;
        return std::nullopt;
    }

private:
    TVaFlowControl m_flow;
    TVaBuffers m_buffers;
    bool m_hasModemLines = false;
};

} // namespace qv
