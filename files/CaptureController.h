#pragma once

// The capture file of the main window: opening (append or overwrite),
// closing with the companion ".cfg" file and the recent-files list, the
// capture header of each port, annotations, and the window texts that show
// the capture state. It fills the engine's capture hooks; the window (or the
// headless front end) drives the commands and shows what the signals say.
//
// Failures the user must know about (a file that cannot be opened, a write
// the system refuses, a companion file that cannot be written) are added to
// the trace at once and signalled through captureError from the event loop,
// so a message box never runs inside a receive handler.

#include "files/ASCIIFileReader.h"

#include <QAnyStringView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace qv {

class MonitorEngine;
class SerialPort;

class CaptureController : public QObject {
    Q_OBJECT
public:
    static constexpr int RecentFilesLimit = 5;

    // Chooses the file for "Open capture file ...": given the name to
    // propose and the folder to start in, returns the chosen path, or an
    // empty text when the user cancels.
    using FileChooser = std::function<QString(const QString& proposedFile, const QString& startFolder)>;

    // Fills the engine's capture hooks (OpenCaptureFileCommand,
    // CloseCaptureFile, WriteCaptureHeader, AppendCaptureText and the batch
    // brackets) and empties them again when destroyed.
    explicit CaptureController(MonitorEngine& engine, QObject* parent = nullptr);
    ~CaptureController() override;

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Asks a Yes/No question; true for Yes. Without one every question is
    // answered No.
    using Confirmation = std::function<bool(const QString& question)>;
    void SetConfirmation(Confirmation confirm) { m_confirm = std::move(confirm); }
    // Disarms the monitor-mode timer at every close; set by monitor mode.
    std::function<void()> DisarmMonitorTimer;

    // CaptureFile: exclusive while capture is on; its FileName stays set
    // after a close and is the name the next dialog proposes.
    const TASCIIFileReader& CaptureFile() const { return m_captureFile; }
    bool CaptureOn() const;
    // Newest first, at most five, no two equal but for letter case.
    const QStringList& RecentFiles() const { return m_recentFiles; }
    QString WindowTitle() const { return m_windowTitle; }
    QString FileNamePanelText() const { return m_fileNamePanel; }

    // The File menu as it opens (mniFileClick): "Open capture file ..."
    // exactly while capture is off, "Close capture file" while it is on.
    bool OpenCaptureFileEnabled() const { return !CaptureOn(); }
    bool CloseCaptureFileEnabled() const { return CaptureOn(); }

    // "Open capture file ..." (Ctrl+O): hides the send panel, asks for a
    // file and opens it; nothing on cancel. Before an existing non-empty
    // file is emptied (overwrite mode) it asks "File exists. Overwrite?";
    // No leaves the file alone and opens nothing.
    void btnOpenCaptureFileClick();
    // Opens without a dialog (monitor mode, quick start, the headless front
    // end). An empty name only closes the file in use.
    void OpenCaptureFile(const QString& name);
    // "Close capture file"; also run by Stop and whatever replaces the file.
    void CloseCaptureFile();
    // The same, handing the failures back instead of reporting them: monitor
    // mode tells of a lost folder once, for the file and its companion alike.
    QStringList CloseCaptureFileQuietly() { return Close(); }
    // The header block of an open port, to the display and the file, while
    // capture is on.
    void WriteCaptureHeader(SerialPort& port);
    // The one path by which text reaches the file, unchanged.
    void AppendCaptureText(QAnyStringView text);
    // Between these two, AppendCaptureText gathers its text and the end
    // writes it in one write. Closing the file writes what was gathered
    // first. Brackets may nest; the outermost end writes.
    void BeginCaptureBatch();
    void EndCaptureBatch();
    // "Add" of the "Annotate" panel: each line of the memo text, blank lines
    // included, to the display and as a "//* " record. A memo ending in a
    // line break has no empty last line.
    void btnAddAnnotationClick(const QString& memoText);

    // Reviewing a capture file: clears the trace and the display, closes the
    // file in use, makes path the capture file's name (the next dialog
    // proposes it and the next close lists it) and opens it for reading,
    // with the same sharing as a capture, so a file another instance is
    // capturing into is refused. Nothing is ever written to it. Returns the
    // file, open for reading, for the display's bulk loading; throws
    // EASCIIFileError "File " + path + " not open for reading." with the
    // reason in reason.
    std::unique_ptr<QIODevice> OpenForReview(const QString& path, QString* reason = nullptr);
    // After a review: the file-name panel shows path, the title names it,
    // and the capture-state panel says captureState.
    void ShowReviewed(const QString& path, const QString& captureState);

    // The capture file's companion: the extension replaced by ".cfg", or
    // ".cfg" appended when the name has none.
    static QString CompanionFileName(const QString& captureFile);

signals:
    void windowTitleChanged(const QString& title);
    // Status bar panel 2.
    void fileNamePanelChanged(const QString& text);
    void recentFilesChanged(const QStringList& files);
    // A capture failure the user should see in a message box.
    void captureError(const QString& message);

private:
    QStringList Close();
    bool OverwriteAgreed(const QString& name) const;
    void PutOnRecentList(const QString& fileName);
    bool OpenExisting(const QString& name);
    bool CreateNew(const QString& name);
    void LoadIntoDisplay();
    void ClearDisplayAndTrace();
    void ShowCaptureState(const QString& text);
    void SetWindowTitle(const QString& title);
    void SetFileNamePanel(const QString& text);
    void Report(const QString& message);
    void WriteToFile(QByteArrayView bytes);

    MonitorEngine& m_engine;
    TASCIIFileReader m_captureFile;
    FileChooser m_chooseFile;
    Confirmation m_confirm;
    QStringList m_recentFiles;
    QString m_windowTitle;
    QString m_fileNamePanel;
    // Capture text gathered inside a batch, as the file's bytes.
    QByteArray m_gathered;
    int m_batchDepth = 0;
};

} // namespace qv
