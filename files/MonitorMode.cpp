#include "files/MonitorMode.h"

#include "engine/MonitorEngine.h"
#include "engine/TopLevelError.h"
#include "files/CaptureController.h"
#include "files/ProgramFolder.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qv {
namespace {

constexpr double MaxInterval = 70000.0;
const QString CaptureSuffix = QStringLiteral(".cap");
const QString StampFormat = QStringLiteral("yyyyMMddHHmmss");

bool FolderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

} // namespace

void TMonitorMode::LoadConfig(const TMonitorModeConfig& config, const QString& decimalSeparator)
{
    Path = config.MonitorModePath;
    Prefix = config.MonitorModePrefix;
    UseTime = config.MonitorModeUseTime;
    const std::optional<double> interval = IniFile::ParseFloat(config.MonitorModeInterval, decimalSeparator);
    Interval = interval && IsMonitorModeInterval(*interval) ? *interval : TMonitorMode().Interval;
}

TMonitorModeConfig TMonitorMode::Config(const QString& decimalSeparator) const
{
    TMonitorModeConfig config;
    config.MonitorModePath = Path;
    config.MonitorModePrefix = Prefix;
    config.MonitorModeInterval = IniFile::FormatFloat(Interval, decimalSeparator);
    config.MonitorModeUseTime = UseTime;
    return config;
}

bool IsMonitorModeInterval(double minutes)
{
    return minutes > 0.0 && minutes < MaxInterval;
}

qint64 RotationPeriodMs(double minutes)
{
    if (!(minutes > 0.0))
        return 0;
    // The default rounding mode sends an exact half to the even neighbour.
    return qint64(std::nearbyint(std::min(minutes, MaxInterval) * 60.0 * 1000.0));
}

QString DateTimeFileName(const QString& folder, const QDateTime& time)
{
    return EnsureTrailingSlash(folder) + time.toString(StampFormat) + CaptureSuffix;
}

QString PrefixFileName(const QString& folder, const QString& prefix, int counter)
{
    return EnsureTrailingSlash(folder) + prefix + QString::number(counter).rightJustified(5, u'0') + CaptureSuffix;
}

QString UnusedFileName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    if (!taken(name))
        return name;
    const QString base = name.endsWith(CaptureSuffix) ? name.chopped(CaptureSuffix.size()) : name;
    for (int n = 2;; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + CaptureSuffix;
        if (!taken(candidate))
            return candidate;
    }
}

// --- Rotation ---------------------------------------------------------------

MonitorModeRotation::MonitorModeRotation(MonitorEngine& engine, CaptureController& capture, QObject* parent)
    : QObject(parent), m_engine(engine), m_capture(capture)
{
    m_tmrMonitorMode.setObjectName(QStringLiteral("tmrMonitorMode"));
    m_tmrMonitorMode.setSingleShot(true);
    m_tmrMonitorMode.setTimerType(Qt::PreciseTimer);
    connect(&m_tmrMonitorMode, &QTimer::timeout, this, [this] {
        // A period longer than one timer run goes on in further runs.
        if (m_deadline.hasExpired())
            RunGuarded([this] { tmrMonitorModeTimer(); });
        else
            ArmUntilDeadline();
    });
    m_folderCheck.setInterval(FolderCheckMs);
    connect(&m_folderCheck, &QTimer::timeout, this, [this] { RunGuarded([this] { CheckFolder(); }); });
    m_capture.DisarmMonitorTimer = [this] { Disarm(); };
}

MonitorModeRotation::~MonitorModeRotation()
{
    m_capture.DisarmMonitorTimer = nullptr;
}

void MonitorModeRotation::Start()
{
    m_running = true;
    m_folderLost = false;
    m_folderCheck.start();
    Rotate();
}

void MonitorModeRotation::Disarm()
{
    if (m_rotating)
        return;
    m_running = false;
    m_folderLost = false;
    m_tmrMonitorMode.stop();
    m_folderCheck.stop();
}

void MonitorModeRotation::tmrMonitorModeTimer()
{
    m_tmrMonitorMode.stop();
    if (m_running)
        Rotate();
}

void MonitorModeRotation::Rotate()
{
    m_tmrMonitorMode.stop();
    {
        const QScopedValueRollback rotating(m_rotating, true);
        EndDataLine();
        const QString folder = EnsureTrailingSlash(m_mode.Path);
        if (FolderWritable(folder)) {
            m_capture.CloseCaptureFile();
            OpenNextFile();
        } else {
            CloseInLostFolder(folder);
        }
    }
    Arm();
}

// The bytes still pending belong to the file that closes; whatever comes
// next starts a freshly stamped line in the next file.
void MonitorModeRotation::EndDataLine()
{
    if (m_engine.State().FRxCount > 0)
        m_engine.FlushPendingLine();
    m_engine.NonDataLineAdded();
}

// The file and its companion cannot be finished there; the one report of the
// lost folder stands for both.
void MonitorModeRotation::CloseInLostFolder(const QString& folder)
{
    m_capture.CloseCaptureFileQuietly();
    FolderLost(folder);
}

void MonitorModeRotation::OpenNextFile()
{
    const QString folder = EnsureTrailingSlash(m_mode.Path);
    const QString name = NextFileName(folder);
    // A file that cannot be opened all the same has been reported by the
    // capture file; the next rotation tries again.
    m_capture.OpenCaptureFile(name);
    if (m_folderLost && m_engine.CaptureOn()) {
        m_folderLost = false;
        m_engine.AddTraceLine(QStringLiteral("Monitor mode writes to the folder %1 again: %2").arg(folder, name));
    }
}

QString MonitorModeRotation::NextFileName(const QString& folder)
{
    m_mode.StartTime = m_engine.Now();
    if (!m_mode.UseTime) {
        // The counter never repeats within a run.
        ++m_mode.FileCounter;
        return PrefixFileName(folder, m_mode.Prefix, m_mode.FileCounter);
    }
    const QString name = DateTimeFileName(folder, m_mode.StartTime);
    // Compared as the name shows it, in local time: summer time ending
    // repeats an hour of names.
    const QString stamp = m_mode.StartTime.toString(StampFormat);
    const bool mayRepeat = !m_latestStamp.isEmpty() && stamp <= m_latestStamp;
    m_latestStamp = std::max(m_latestStamp, stamp);
    if (!mayRepeat)
        return name;
    // A file of that name still there was opened earlier in the run; one
    // the user has removed since may be opened again.
    return UnusedFileName(name, [](const QString& candidate) { return QFileInfo::exists(candidate); });
}

void MonitorModeRotation::Arm()
{
    m_periodMs = RotationPeriodMs(m_mode.Interval);
    if (!m_running || m_periodMs <= 0)
        return;
    m_deadline = QDeadlineTimer(m_periodMs, Qt::PreciseTimer);
    ArmUntilDeadline();
}

void MonitorModeRotation::ArmUntilDeadline()
{
    m_tmrMonitorMode.start(int(std::clamp<qint64>(m_deadline.remainingTime(), 0, INT_MAX)));
}

// Once a second: a file whose folder went away takes no more data, so it is
// given up; a folder that is back gets the next file at once.
void MonitorModeRotation::CheckFolder()
{
    if (!m_running)
        return;
    const QString folder = EnsureTrailingSlash(m_mode.Path);
    const QScopedValueRollback rotating(m_rotating, true);
    if (m_engine.CaptureOn() && !QFileInfo::exists(m_capture.CaptureFile().FileName())) {
        EndDataLine();
        if (!FolderWritable(folder)) {
            CloseInLostFolder(folder);
            return;
        }
        // Only the file was removed: the next one starts at once.
        m_capture.CloseCaptureFile();
        OpenNextFile();
        return;
    }
    if (m_folderLost && FolderWritable(folder))
        OpenNextFile();
}

void MonitorModeRotation::FolderLost(const QString& folder)
{
    if (m_folderLost)
        return;
    m_folderLost = true;
    const QString message =
        QStringLiteral("Monitor mode cannot write to the folder %1. Nothing is captured until it can; "
                       "the next file starts as soon as it can.")
            .arg(folder);
    m_engine.AddTraceLine(message);
    QMetaObject::invokeMethod(this, [this, message] { emit unavailableFolder(message); }, Qt::QueuedConnection);
}

} // namespace qv
