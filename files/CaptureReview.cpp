/*
 * Sends the review command, the command-line path and recent-files entries into Load. Load opens
 * the file through CaptureController and passes the device to the window's LoadLines. A load
 * counter lets only the newest load's completion update the window.
 */
#include "files/CaptureReview.h"

#include "engine/MonitorEngine.h"
#include "engine/TopLevelError.h"
#include "files/CaptureController.h"
#include "files/HighlightTheme.h"
#include "files/ProgramFolder.h"

#include <QFileInfo>
#include <QIODevice>

namespace qv {

CaptureReview::CaptureReview(MonitorEngine& engine, CaptureController& capture)
    : m_engine(engine), m_capture(capture)
{
}

void CaptureReview::mniReviewCaptureFileClick()
{
    StopAndHideSendPanel();
    if (!ChooseFile)
        return;
    const QString chosen = ChooseFile(m_capture.CaptureFile().FileName(), ProgramFolder::Path());
    // A cancel, a folder or a path that no longer exists ends the command without loading.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    Load(chosen, true);
}

void CaptureReview::ReviewCaptureFile(const QString& path)
{
    StopAndHideSendPanel();
    Load(path, true);
}

void CaptureReview::dxBarMRUListClick(const QString& path)
{
    CallHook(m_engine.Hooks().ShowSendPanel, false);
    // A recent-files entry does not stop monitoring and does not apply the companion theme.
    if (!QFileInfo(path).isFile())
        return;
    Load(path, false);
}

void CaptureReview::StopAndHideSendPanel()
{
    m_engine.StopMonitoring();
    m_engine.SetCaptureOn(false);
    CallHook(m_engine.Hooks().ShowSendPanel, false);
}

void CaptureReview::Load(const QString& path, bool applyTheme)
{
    // A review started while another loads takes its place: clearing the
    // display ends the earlier load, and its end changes nothing.
    const quint64 load = ++m_load;
    std::unique_ptr<QIODevice> file;
    QString reason;
    try {
        file = m_capture.OpenForReview(path, &reason);
    } catch (const EASCIIFileError&) {
        // The review ends here without a message box; the status bar says why.
        CallHook(ShowProblem, QStringLiteral("Cannot read %1: %2").arg(path, reason));
        return;
    }
    // Without a loader the opened device is destroyed on return and nothing is shown.
    if (!LoadLines)
        return;
    LoadLines(std::move(file), [this, load, path, applyTheme](bool ok, const QString& error) {
        if (load != m_load)
            return;
        CallHook(CaretToStart);
        m_capture.ShowReviewed(path, applyTheme ? QStringLiteral("Review") : QStringLiteral("Capture off"));
        if (!ok && !error.isEmpty())
            CallHook(ShowProblem, QStringLiteral("Cannot read %1: %2").arg(path, error));
        if (applyTheme)
            RunGuarded([&] { CallHook(ChooseTheme, CompanionTheme(path)); });
    });
}

} // namespace qv
