#pragma once

// The macro recorder: records the program's keyboard and mouse input into a
// macro file and plays a file back (files/MacroFile.h has the format).
// Recording covers the whole program (input to other programs is neither
// reachable nor wanted on a Linux desktop), with mouse moves and positions
// relative to the widget, and plays back at the recorded speed.

#include "ui/InputPlayer.h"
#include "ui/InputRecorder.h"

#include <QObject>
#include <QString>

namespace qv {

class TMacroRecorder : public QObject {
    Q_OBJECT
public:
    explicit TMacroRecorder(QObject* parent = nullptr);
    // A recording still running is stored.
    ~TMacroRecorder() override;

    QString FileName;

    // Starts recording into FileName; throws EMacroFileError, recording
    // nothing, when that file cannot be written.
    void StartRecording(TInputRecorder::IgnoreRule ignore = {});
    // Stops recording and stores the recording in FileName; recordFinished
    // comes also when storing fails (EMacroFileError).
    void StopRecording();
    // Reads FileName whole and plays it; a damaged file or one of a newer
    // format throws EMacroFileError and plays nothing.
    void StartPlayback();

    bool Recording() const { return m_input.Recording(); }
    bool Playing() const { return m_player.Playing(); }

signals:
    void recordFinished();
    void playbackFinished();

private:
    TInputRecorder m_input;
    TInputPlayer m_player;
    QString m_recordingFile;
};

} // namespace qv
