#pragma once

// One configuration of the port pair as a settings file: each port's line
// parameters and flow control, each side's mode and line options, the
// capture and source-monitor settings and the highlight theme's name.
// Project files (".ccf") and the last-used configuration in CONFIG.INI hold
// the same keys, with two differences: CONFIG.INI also keeps
// "StripTerminator", and its DCE "Port" defaults to 2 rather than 1.

#include "engine/CaptureSettings.h"
#include "files/IniFile.h"

#include <QString>

namespace qv {

class SerialPort;

enum class ConfigurationFile { Project, ConfigIni };

// Where a configuration is taken from and given to.
struct TConfiguration {
    SerialPort& DTEComms;
    SerialPort& DCEComms;
    TCaptureSettings& CaptureSettings;
};

// Reads every key and applies it at once to both ports and the capture
// settings; returns the theme name of [UI] "Theme". A missing key, a value
// that does not convert or lies outside its list takes the key's default; a
// negative "TimeOut" reads as 0, one beyond a float's range as the largest
// float. "Baud" 0, the user-defined rate, takes the rate from "UserBaud" and
// reads as the default when that is missing or outside 50 to 4000000. From a project file "StripTerminator" is not read and the setting
// keeps its value. Both ports must be closed.
QString LoadConfiguration(const IniFile& ini, ConfigurationFile kind, const TConfiguration& target);

// Writes every key in the fixed order that gives a new file its layout, in
// one write of the file; "UserBaud" follows "Baud" only while the rate is
// user-defined. Throws EIniFileError ("Unable to write to " + path) when it
// cannot be written; the file then stays as it was.
void SaveConfiguration(IniFile& ini, ConfigurationFile kind, const SerialPort& dte, const SerialPort& dce,
                       const TCaptureSettings& settings, const QString& theme);

// The main window's title for the current project: "Quorvane [untitled]" or
// "Quorvane [" + path + "]".
QString ProjectWindowTitle(const QString& projectName);
// The title the main window starts with.
QString InitialWindowTitle();
// The title while a capture file is open: "Kestrava [" + file + "]".
QString CaptureWindowTitle(const QString& captureFile);

} // namespace qv
