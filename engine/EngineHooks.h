#pragma once

// Operations the engine calls but other parts of the program own: the capture
// file, the send panel, the device-parameters dialog, the settings files and
// the status bar. An empty hook does nothing.

#include "engine/CaptureSettings.h"

#include <QAnyStringView>
#include <QString>

#include <functional>
#include <utility>

namespace qv {

class SerialPort;

// Runs a hook when it is filled; an empty hook does nothing.
template <typename Hook, typename... Args>
void CallHook(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

struct EngineHooks {
    // "Open capture file ..." (btnOpenCaptureFileClick): lets the user choose
    // a file and opens it; Start runs it under the AlwaysCapture rule.
    std::function<void()> OpenCaptureFileCommand;
    // Closes the capture file, clears FCaptureOn (MonitorEngine::SetCaptureOn)
    // and shows "Capture off".
    std::function<void()> CloseCaptureFile;
    // Writes the port's capture header block (display lines and records).
    std::function<void(SerialPort& port)> WriteCaptureHeader;
    // Writes text to the capture file unchanged, adding nothing. The engine
    // calls it only while FCaptureOn is set; records carry their own leading
    // "\r\n". Received data comes as Latin-1 text.
    std::function<void(QAnyStringView text)> AppendCaptureText;
    // Bracket the capture text of one reception. The capture file may gather
    // what AppendCaptureText gets in between and write it in one piece at
    // EndCaptureBatch, so that a burst of short lines costs one write;
    // nothing is held once the reception has been handled.
    std::function<void()> BeginCaptureBatch;
    std::function<void()> EndCaptureBatch;
    // Shows (true) or hides (false) the send panel.
    std::function<void(bool show)> ShowSendPanel;
    // Status panel 1: "Capture on" or "Capture off".
    std::function<void(const QString& text)> ShowCaptureState;
    // The device-parameters dialog on the two ports and the capture settings.
    std::function<void(SerialPort& dte, SerialPort& dce, TCaptureSettings& settings)> ShowDeviceParameters;
    // Window life: monitor-mode settings at creation; "Config" values and the
    // last-used configuration (with its theme) when first shown; the last-used
    // configuration saved back when the window goes.
    std::function<void()> LoadMonitorMode;
    std::function<void()> LoadGlobalSettings;
    std::function<void()> LoadConfiguration;
    std::function<void()> SaveConfiguration;
};

} // namespace qv
