#pragma once

// Reviewing a stored capture file in the data display, without monitoring:
// "Review capture file ..." (Ctrl+R), an entry of the recent-files list, and
// a capture file named on the command line. The file is read in blocks by
// the display's bulk loading, so a long file shows progress and the window
// stays responsive; its lines are shown exactly as stored, the line limit is
// not applied, and nothing is written anywhere.
//
// The review command stops the port pair and applies the theme named in the
// file's companion; a recent-files entry leaves the ports running (new data
// goes on below the loaded lines, no longer captured) and the theme alone.
// A file that cannot be read ends the review without a message box, with
// the display cleared and the reason in the status bar.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QIODevice;

namespace qv {

class CaptureController;
class MonitorEngine;

class CaptureReview {
public:
    // Given the name to propose and the folder to start in, returns the
    // chosen file, or an empty text on Cancel.
    using FileChooser = std::function<QString(const QString& proposedFile, const QString& startFolder)>;
    using LoadDone = std::function<void(bool ok, const QString& error)>;
    // Adds the lines of the open file below the display's lines; runs done
    // once at the end (see TLineView::LoadLines).
    using LineLoader = std::function<void(std::unique_ptr<QIODevice> file, LoadDone done)>;

    CaptureReview(MonitorEngine& engine, CaptureController& capture);

    // Filled by the window.
    FileChooser ChooseFile;
    LineLoader LoadLines;
    // Puts the display's caret at the very start of the text.
    std::function<void()> CaretToStart;
    // A theme chosen by name (ChooseTheme with the window's hooks).
    std::function<void(const QString& theme)> ChooseTheme;
    // Tells the user, without a message box, that a file could not be read.
    std::function<void(const QString& text)> ShowProblem;

    // "Review capture file ...".
    void mniReviewCaptureFileClick();
    // A recent-files entry; a file that no longer exists does nothing.
    void dxBarMRUListClick(const QString& path);
    // The review command's steps after its dialog, for a file named on the
    // command line.
    void ReviewCaptureFile(const QString& path);

private:
    void StopAndHideSendPanel();
    void Load(const QString& path, bool applyTheme);

    MonitorEngine& m_engine;
    CaptureController& m_capture;
    quint64 m_load = 0; // the latest load started
};

} // namespace qv
