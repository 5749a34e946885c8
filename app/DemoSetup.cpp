#include "app/DemoSetup.h"

#include "app/DemoPeers.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"

#include <QObject>

namespace qv {
namespace {

// 9600 8N1 without flow control: a pseudo-terminal has no modem lines.
void ConfigureSide(SerialPort& port, int portNum)
{
    port.SetPortNum(portNum);
    port.SetBaudrate(br9600);
    port.SetDatabits(db8);
    port.SetParity(paNone);
    port.SetStopbits(sb1);
    port.SetFlowControl(TVaFlowControl{});
}

} // namespace

void ConfigureDemo(MonitorEngine& engine, DemoPeers& peers)
{
    PortMap::instance().setOverride(DemoDtePort, peers.DteDevice());
    PortMap::instance().setOverride(DemoDcePort, peers.DceDevice());
    ConfigureSide(engine.DTEComms(), DemoDtePort);
    ConfigureSide(engine.DCEComms(), DemoDcePort);

    // Both sides forward and are shown in ASCII with absolute time stamps.
    // Without a terminator a line ends when the other side speaks or after
    // a short silence, so each command and each answer is a line of its own
    // with its line ends shown. Whether a capture file is appended to stays
    // the user's choice.
    TCaptureSettings& settings = engine.CaptureSettings();
    const bool appendToFile = settings.AppendToFile;
    settings.SetDefaults();
    settings.AppendToFile = appendToFile;
    settings.UseTimeOut = true;
    settings.TimeOut = 0.1f;

    // The terminal types only while someone listens: after the user has
    // chosen other devices, it would only fill its pseudo-terminal.
    QObject::connect(&engine, &MonitorEngine::monitoringChanged, &engine, [&engine, &peers](bool monitoring) {
        const PortMap& map = PortMap::instance();
        peers.SetRunning(monitoring && map.devicePath(engine.DTEComms().PortNum()) == peers.DteDevice()
                         && map.devicePath(engine.DCEComms().PortNum()) == peers.DceDevice());
    });
}

} // namespace qv
