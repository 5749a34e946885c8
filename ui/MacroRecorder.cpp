/*
 * Connects an input recorder and an input player to macro files. Recording fixes its target file
 * at start and writes the captured events there on stop; playback loads FileName whole and gives
 * it to the player, whose finished signal is forwarded.
 */
#include "ui/MacroRecorder.h"

#include <QScopeGuard>

namespace qv {

TMacroRecorder::TMacroRecorder(QObject* parent)
    : QObject(parent)
{
    connect(&m_player, &TInputPlayer::finished, this, &TMacroRecorder::playbackFinished);
}

TMacroRecorder::~TMacroRecorder()
{
    if (!Recording())
        return;
    try {
        SaveMacroFile(m_recordingFile, m_input.Stop());
    } catch (const EMacroFileError&) {
        // Going away, there is nobody left to tell.
    }
}

void TMacroRecorder::StartRecording(TInputRecorder::IgnoreRule ignore)
{
    if (!CanWriteMacroFile(FileName))
        throw EMacroFileError(QStringLiteral("Unable to write to ") + FileName);
    m_recordingFile = FileName;
    m_input.Start(std::move(ignore));
}

void TMacroRecorder::StopRecording()
{
    const std::vector<MacroEvent> events = m_input.Stop();
    // The guard emits recordFinished when the function leaves, even when SaveMacroFile throws.
    const auto finished = qScopeGuard([this] { emit recordFinished(); });
    SaveMacroFile(m_recordingFile, events);
}

void TMacroRecorder::StartPlayback()
{
    m_player.Play(LoadMacroFile(FileName));
}

} // namespace qv
