/*
 * Keeps one capture file and connects it to the engine through hooks that the constructor fills
 * and the destructor empties. Every open goes through OpenCaptureFile, which closes first and then
 * either opens an existing file (appending loads its old lines, overwriting empties it) or creates
 * one; only on success does capture turn on and the port headers get written. Engine text reaches
 * the file through AppendCaptureText, directly or gathered while a batch bracket is open. Close
 * flushes what was gathered, closes the file, writes the companion and resets the window texts.
 * Report puts failures on the trace and queues captureError.
 */
#include "files/CaptureController.h"

#include "engine/MonitorEngine.h"
#include "files/CaptureHeader.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectFile.h"
#include "files/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace qv {

CaptureController::CaptureController(MonitorEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_windowTitle(QStringLiteral("Quorvane"))
{
    // No other program may touch the file while capture is on.
    m_captureFile.SetShareMode(smExclusive);

    // Each lambda captures this, which is why the destructor resets every one of these hooks.
    EngineHooks& hooks = m_engine.Hooks();
    hooks.OpenCaptureFileCommand = [this] { btnOpenCaptureFileClick(); };
    hooks.CloseCaptureFile = [this] { CloseCaptureFile(); };
    hooks.WriteCaptureHeader = [this](SerialPort& port) { WriteCaptureHeader(port); };
    hooks.AppendCaptureText = [this](QAnyStringView text) { AppendCaptureText(text); };
    hooks.BeginCaptureBatch = [this] { BeginCaptureBatch(); };
    hooks.EndCaptureBatch = [this] { EndCaptureBatch(); };
}

// Clearing the hooks keeps the engine from calling lambdas that hold a pointer to a destroyed
// controller.
CaptureController::~CaptureController()
{
    EngineHooks& hooks = m_engine.Hooks();
    hooks.OpenCaptureFileCommand = nullptr;
    hooks.CloseCaptureFile = nullptr;
    hooks.WriteCaptureHeader = nullptr;
    hooks.AppendCaptureText = nullptr;
    hooks.BeginCaptureBatch = nullptr;
    hooks.EndCaptureBatch = nullptr;
}

bool CaptureController::CaptureOn() const
{
    return m_engine.CaptureOn();
}

void CaptureController::btnOpenCaptureFileClick()
{
    CallHook(m_engine.Hooks().ShowSendPanel, false);
    // Without a chooser the command does nothing beyond hiding the send panel.
    if (!m_chooseFile)
        return;
    // Like the project dialogs: the user's folder when the program's cannot
    // be written, so that a file named there can be created.
    const QString chosen = m_chooseFile(m_captureFile.FileName(), ProgramFolder::WritableFolder());
    // A cancel or a No returns before OpenCaptureFile runs, so a capture already in progress keeps
    // running.
    if (chosen.isEmpty() || !OverwriteAgreed(chosen))
        return;
    OpenCaptureFile(chosen);
}

bool CaptureController::OverwriteAgreed(const QString& name) const
{
    // Append mode never asks. QFileInfo reports size 0 both for a missing file and for an empty
    // one, so neither case asks.
    if (m_engine.CaptureSettings().AppendToFile || QFileInfo(name).size() == 0)
        return true;
    return m_confirm && m_confirm(QStringLiteral("File exists. Overwrite?"));
}

void CaptureController::OpenCaptureFile(const QString& name)
{
    // The file in use is closed before an empty name is checked, so an empty name still ends the
    // current capture.
    CloseCaptureFile();
    if (name.isEmpty())
        return;
    // The name is set before the open is tried, so after a failure the next dialog still proposes
    // it.
    m_captureFile.SetFileName(name);
    // The display and trace are cleared only once the file is known to be
    // usable, so a failed open loses nothing on screen.
    const bool opened = QFileInfo::exists(name) ? OpenExisting(name) : CreateNew(name);
    if (!opened)
        return;

    m_engine.SetCaptureOn(true);
    // Capture is switched on either way, but the panel says "Capture on" only when at least one
    // port is open.
    const bool portOpen = m_engine.DTEComms().Active() || m_engine.DCEComms().Active();
    ShowCaptureState(portOpen ? QStringLiteral("Capture on") : QStringLiteral("Capture off"));
    SetFileNamePanel(name);
    SetWindowTitle(CaptureWindowTitle(name));
    // Each writes only while its port is open; otherwise the next Start does.
    WriteCaptureHeader(m_engine.DTEComms());
    WriteCaptureHeader(m_engine.DCEComms());
}

bool CaptureController::OpenExisting(const QString& name)
{
    // Read-write access lets the same handle either read the old lines for appending or rewrite
    // the file.
    m_captureFile.SetOpenMode(omReadWrite);
    m_captureFile.SetActive(true);
    // A failed open is seen as the file still being inactive after SetActive(true); OpenError
    // gives the reason.
    if (!m_captureFile.Active()) {
        Report(QStringLiteral("Unable to open capture file %1: %2").arg(name, m_captureFile.OpenError()));
        return false;
    }
    try {
        if (m_engine.CaptureSettings().AppendToFile) {
            m_captureFile.Reset();
            LoadIntoDisplay();
        } else {
            m_captureFile.Rewrite();
            ClearDisplayAndTrace();
        }
    } catch (const EASCIIFileError& error) {
        QStringList problems{QStringLiteral("Unable to open capture file %1: %2")
                                 .arg(name, QString::fromStdString(error.what()))};
        try {
            m_captureFile.SetActive(false);
        } catch (const EASCIIFileError& closeError) {
            problems << QString::fromStdString(closeError.what());
        }
        Report(problems.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

bool CaptureController::CreateNew(const QString& name)
{
    m_captureFile.SetOpenMode(omCreateWrite);
    m_captureFile.SetActive(true);
    if (!m_captureFile.Active()) {
        Report(QStringLiteral("Unable to create capture file %1: %2").arg(name, m_captureFile.OpenError()));
        return false;
    }
    // A new file in append mode leaves the display as it is; in overwrite mode the display and
    // trace are cleared, as for an existing file.
    if (!m_engine.CaptureSettings().AppendToFile)
        ClearDisplayAndTrace();
    return true;
}

void CaptureController::LoadIntoDisplay()
{
    // Old lines go below whatever is shown; the display's line limit is not
    // applied to them.
    DisplaySink& display = m_engine.Display();
    // added stays false for an empty file, so NonDataLineAdded is not called when nothing was
    // loaded.
    bool added = false;
    {
        DisplayUpdate update(display);
        while (!m_captureFile.Eof()) {
            display.AddLine(m_captureFile.ReadLn());
            added = true;
        }
    }
    if (added)
        m_engine.NonDataLineAdded();
}

void CaptureController::ClearDisplayAndTrace()
{
    m_engine.Trace().Clear();
    m_engine.Display().Clear();
}

void CaptureController::CloseCaptureFile()
{
    const QStringList problems = Close();
    if (!problems.isEmpty())
        Report(problems.join(QLatin1Char('\n')));
}

// Every step runs even when writing the file or its companion fails; the
// failures are handed back for one report.
QStringList CaptureController::Close()
{
    QStringList problems;
    // Text gathered in a batch still open goes to the file before it closes.
    const QByteArray gathered = std::exchange(m_gathered, QByteArray());
    // The name stays set after a close, so a second close puts the same name at the front again;
    // the list is then unchanged and no signal is sent.
    PutOnRecentList(m_captureFile.FileName());
    // Flushing, closing and the companion apply only to an open file; the window texts and capture
    // state below are reset in every case.
    if (m_captureFile.Active()) {
        try {
            m_captureFile.WriteBytes(gathered);
        } catch (const EASCIIFileError& error) {
            problems << QString::fromStdString(error.what());
        }
        try {
            m_captureFile.SetActive(false);
        } catch (const EASCIIFileError& error) {
            problems << QString::fromStdString(error.what());
        }
        try {
            // For example "logs/run.txt" gets "logs/run.cfg", whose Config section receives
            // Highlight = the current theme.
            IniFile companion(CompanionFileName(m_captureFile.FileName()));
            companion.WriteString(QStringLiteral("Config"), QStringLiteral("Highlight"),
                                  m_engine.State().CurrentTheme);
        } catch (const EIniFileError& error) {
            problems << QString::fromStdString(error.what());
        }
    }
    SetFileNamePanel(QString());
    // The title goes back to the project that is still current.
    SetWindowTitle(ProjectWindowTitle(m_engine.State().ProjectName));
    if (DisarmMonitorTimer)
        DisarmMonitorTimer();
    m_engine.SetCaptureOn(false);
    ShowCaptureState(QStringLiteral("Capture off"));
    return problems;
}

void CaptureController::PutOnRecentList(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return;
    // Working on a copy lets the result be compared with the old list, so a signal is sent only on
    // a real change.
    QStringList files = m_recentFiles;
    // Letter case is ignored: "LOG.TXT" matches a stored "log.txt", and the stored spelling is the
    // one moved to the front.
    const auto same = [&](const QString& entry) { return entry.compare(fileName, Qt::CaseInsensitive) == 0; };
    if (const auto it = std::find_if(files.begin(), files.end(), same); it != files.end()) {
        files.move(int(it - files.begin()), 0);
    } else {
        files.prepend(fileName);
        // Trimming is needed only when an entry is added: with five entries, a new name makes six
        // and the oldest is dropped.
        while (files.size() > RecentFilesLimit)
            files.removeLast();
    }
    if (files == m_recentFiles)
        return;
    m_recentFiles = files;
    emit recentFilesChanged(m_recentFiles);
}

void CaptureController::WriteCaptureHeader(SerialPort& port)
{
    if (!CaptureOn() || !port.Active())
        return;
    // The side is chosen by the identity of the port object; any port other than the engine's DTE
    // port is treated as DCE.
    const CaptureSide side = &port == &m_engine.DTEComms() ? CaptureSide::DTE : CaptureSide::DCE;
    for (const QString& line : CaptureHeaderLines(port, side, m_engine.CaptureSettings()))
        m_engine.AddRecordLine(line);
}

void CaptureController::AppendCaptureText(QAnyStringView text)
{
    if (!CaptureOn())
        return;
    // storage lives until the end of this call, which covers every use of the view returned by
    // FileTextBytes below.
    QByteArray storage;
    const QByteArrayView bytes = FileTextBytes(text, storage);
    // Appending to the QByteArray copies the bytes, so the view can go out of scope once this call
    // returns.
    if (m_batchDepth > 0)
        m_gathered.append(bytes);
    else
        WriteToFile(bytes);
}

void CaptureController::BeginCaptureBatch()
{
    ++m_batchDepth;
}

void CaptureController::EndCaptureBatch()
{
    // An End without a matching Begin is ignored. With Begin, Begin, End the depth falls to 1 and
    // nothing is written; the next End reaches 0 and writes.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    const QByteArray gathered = std::exchange(m_gathered, QByteArray());
    // The CaptureOn check drops what was gathered if capture was switched off during the batch.
    if (!gathered.isEmpty() && CaptureOn())
        WriteToFile(gathered);
}

void CaptureController::WriteToFile(QByteArrayView bytes)
{
    try {
        m_captureFile.WriteBytes(bytes);
    } catch (const EASCIIFileError& error) {
        // Keep what is on disk, stop capturing and say so once; the monitor
        // itself goes on.
        QStringList problems{QString::fromStdString(error.what())
                             + QStringLiteral(". Capture has been closed; what was written before is kept.")};
        // Close's own failures are placed after the write error in the single report.
        problems << Close();
        Report(problems.join(QLatin1Char('\n')));
    }
}

void CaptureController::btnAddAnnotationClick(const QString& memoText)
{
    if (memoText.isEmpty())
        return;
    QString text = memoText;
    // With CRLF turned into LF, splitting leaves no stray CR: "a\r\nb\r\n" becomes ["a","b",""],
    // and the empty last entry is removed below.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (const QString& line : lines) {
        m_engine.AddDisplayLine(line);
        m_engine.CaptureRecord(QStringLiteral("//* ") + line);
    }
}

std::unique_ptr<QIODevice> CaptureController::OpenForReview(const QString& path, QString* reason)
{
    ClearDisplayAndTrace();
    CloseCaptureFile();
    m_captureFile.SetFileName(path);
    // Reading is all a review does, so a read-only file can be reviewed too.
    m_captureFile.SetOpenMode(omRead);
    // Opening through the capture file applies its exclusive sharing, so a file another instance
    // holds fails here with OpenError as the reason.
    m_captureFile.SetActive(true);
    QString why = m_captureFile.OpenError();
    auto file = std::make_unique<QFile>(path);
    // The QFile is opened only while the capture file is open and its sharing check has passed; if
    // that open fails, its own error replaces the reason.
    if (m_captureFile.Active() && !file->open(QIODevice::ReadOnly))
        why = file->errorString();
    // The capture file is closed again at once; all reading goes through the returned QFile.
    m_captureFile.SetActive(false);
    if (!file->isOpen()) {
        if (reason)
            *reason = why;
        // reason is filled before the throw so that callers can show why the file could not be
        // read.
        throw EASCIIFileError(QStringLiteral("File %1 not open for reading.").arg(path));
    }
    return file;
}

void CaptureController::ShowReviewed(const QString& path, const QString& captureState)
{
    SetFileNamePanel(path);
    SetWindowTitle(CaptureWindowTitle(path));
    ShowCaptureState(captureState);
}

QString CaptureController::CompanionFileName(const QString& captureFile)
{
    const qsizetype slash = captureFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = captureFile.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash counts as the start of an extension: "a.b/data" gives
    // "a.b/data.cfg".
    const QString base = dot > slash ? captureFile.left(dot) : captureFile;
    return base + QStringLiteral(".cfg");
}

void CaptureController::ShowCaptureState(const QString& text)
{
    CallHook(m_engine.Hooks().ShowCaptureState, text);
}

void CaptureController::SetWindowTitle(const QString& title)
{
    // The title is stored and signalled on every call, even when it has not changed.
    m_windowTitle = title;
    emit windowTitleChanged(title);
}

void CaptureController::SetFileNamePanel(const QString& text)
{
    m_fileNamePanel = text;
    emit fileNamePanelChanged(text);
}

void CaptureController::Report(const QString& message)
{
    m_engine.AddTraceLine(message);
    // The emit is queued with this as the context object, so it runs later from the event loop and
    // is dropped if the controller is destroyed before then.
    QMetaObject::invokeMethod(this, [this, message] { emit captureError(message); }, Qt::QueuedConnection);
}

} // namespace qv
