#pragma once

// Monitor mode: capture files written unattended into one folder, a new file
// at a fixed interval, named by date and time ("yyyymmddhhnnss.cap") or by a
// prefix and a five-digit counter ("mm00001.cap").
//
// A rotation closes the current file and opens the next while the ports keep
// running: the pending partial line goes into the old file first, and the new
// file starts with the capture headers of the open ports. No received byte is
// lost or written twice across a rotation. With the ports stopped a rotation
// only renews the file.
//
// Monitor mode runs from its start (the dialog's OK, the headless start) until
// anything else closes the capture file: "Close capture file", Stop, opening
// or reviewing another file, a new or opened configuration, program exit.
//
// A destination folder that is missing or cannot be written is reported once
// (a trace line, and unavailableFolder for a message box); nothing is captured
// meanwhile, rotations go on, and the next file is opened as soon as the
// folder can be written again (checked every second).
//
// A name is never opened twice in a run, so no file of the run is emptied or
// appended to by a later one: a second file within the same second gets "-2"
// before ".cap", a third "-3".

#include "files/GlobalSettings.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace qv {

class CaptureController;
class MonitorEngine;

// The monitor-mode settings, kept in section "Config" of CONFIG.INI.
struct TMonitorMode {
    QString Path;                           // destination folder
    QString Prefix = QStringLiteral("mm");  // file-name prefix
    int FileCounter = 0;                    // number of the last prefix-named file of this run
    bool UseTime = true;                    // date-and-time names instead of prefix and number
    double Interval = 60.0;                 // minutes between rotations
    QDateTime StartTime = QDateTime::currentDateTime(); // when the current file was opened

    // Takes the four stored values; an interval text that is not a number
    // monitor mode accepts keeps the default of 60 minutes.
    void LoadConfig(const TMonitorModeConfig& config,
                    const QString& decimalSeparator = IniFile::SystemDecimalSeparator());
    // The four stored values; the interval in the general format with the
    // user's decimal separator.
    TMonitorModeConfig Config(const QString& decimalSeparator = IniFile::SystemDecimalSeparator()) const;
};

// Monitor mode takes intervals of more than 0 and less than 70000 minutes.
bool IsMonitorModeInterval(double minutes);

// The timer period of an interval: minutes x 60 x 1000 to the nearest
// millisecond, an exact half going to the even neighbour. 0 means no further
// rotation. Long intervals exceed what one timer run can count.
qint64 RotationPeriodMs(double minutes);

// folder + "yyyymmddhhnnss.cap" (24-hour clock).
QString DateTimeFileName(const QString& folder, const QDateTime& time);
// folder + prefix + counter padded with "0" to five digits (more digits are
// written in full) + ".cap".
QString PrefixFileName(const QString& folder, const QString& prefix, int counter);
// name itself when not taken, else the first of name with "-2", "-3", ...
// before ".cap" that is not taken.
QString UnusedFileName(const QString& name, const std::function<bool(const QString&)>& taken);

class MonitorModeRotation : public QObject {
    Q_OBJECT
public:
    static constexpr int FolderCheckMs = 1000;

    // Serves the capture file's monitor-mode timer hook until destroyed. File
    // names take their time from the engine's clock.
    MonitorModeRotation(MonitorEngine& engine, CaptureController& capture, QObject* parent = nullptr);
    ~MonitorModeRotation() override;

    TMonitorMode& MonitorMode() { return m_mode; }
    const TMonitorMode& MonitorMode() const { return m_mode; }

    // Starts monitor mode with the settings: a rotation opens the first file
    // and arms the timer.
    void Start();
    // Ends monitor mode without touching the capture file; the capture file
    // calls it at every close outside a rotation.
    void Disarm();
    bool Running() const { return m_running; }
    // True while the folder cannot be written and nothing is captured.
    bool WaitingForFolder() const { return m_folderLost; }

    // tmrMonitorMode: armed while monitor mode runs and the interval gives a
    // period; a period beyond one timer run is counted in several.
    const QTimer& tmrMonitorMode() const { return m_tmrMonitorMode; }
    // The period of the current interval, as armed at the last rotation.
    qint64 PeriodMs() const { return m_periodMs; }

    // The timer's event: disarms it and rotates.
    void tmrMonitorModeTimer();

signals:
    // The destination folder cannot be written (once per outage), for a
    // message box; sent from the event loop, never inside a handler.
    void unavailableFolder(const QString& message);

private:
    void Rotate();
    void EndDataLine();
    void CloseInLostFolder(const QString& folder);
    void OpenNextFile();
    QString NextFileName(const QString& folder);
    void Arm();
    void ArmUntilDeadline();
    void CheckFolder();
    void FolderLost(const QString& folder);

    MonitorEngine& m_engine;
    CaptureController& m_capture;
    TMonitorMode m_mode;
    QTimer m_tmrMonitorMode;
    QTimer m_folderCheck;
    QDeadlineTimer m_deadline;
    qint64 m_periodMs = 0;
    // The latest "yyyymmddhhnnss" of a name opened in this run: a name not
    // after it may have been opened already (the same second, or the clock
    // set back, as at the end of summer time).
    QString m_latestStamp;
    bool m_running = false;
    bool m_rotating = false;    // the capture file closes and opens for us
    bool m_folderLost = false;
};

} // namespace qv
