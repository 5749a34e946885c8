#pragma once

// Points a monitor engine at the demo's peers: the two sides open the
// peers' pseudo-terminals under port numbers 1 and 2 (for this run only,
// nothing of it reaches CONFIG.INI's port map), with settings that suit the
// scripted exchange, and the terminal types while they are monitored.

namespace qv {

class DemoPeers;
class MonitorEngine;

inline constexpr int DemoDtePort = 1;
inline constexpr int DemoDcePort = 2;

// Call with the engine stopped, after the settings files have been read, so
// that the demo's settings are the ones in force. The peers must outlive the
// engine's monitoring.
void ConfigureDemo(MonitorEngine& engine, DemoPeers& peers);

} // namespace qv
