#pragma once

// The demo in the main window: once the window has read its settings it
// takes the demo's, and monitoring starts as soon as the window is up.
// The window then leaves the last-used configuration in CONFIG.INI as it
// found it, so the demo's devices and settings are never remembered.

namespace qv {

class DemoPeers;
class TfrmMain;

// Call before the window is first shown, after the settings files have been
// bound to it. The peers must outlive the window.
void InstallDemo(TfrmMain& window, DemoPeers& peers);

} // namespace qv
