#pragma once

// The engine on two real ports (DevicePort) with a fixed clock,
// lines ending at CR, and capture on: the display, the trace and the capture
// text are kept in memory for the test to read.

#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/DevicePort.h"

#include <memory>

namespace qv::test {

struct RecordingEngine {
    RecordingEngine()
        : engine(std::make_unique<MonitorEngine>(std::make_unique<DevicePort>(),
                                                 std::make_unique<DevicePort>()))
    {
        engine->SetDisplaySink(&display);
        engine->SetTraceSink(&trace);
        engine->SetTimeStampStyle(TimeStampStyle{});
        engine->SetClock([] { return QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 123)); });
        engine->CaptureSettings().Terminator = dtCR;
        engine->SetCaptureOn(true);
        engine->Hooks().AppendCaptureText = [this](QAnyStringView text) { capture += text.toString(); };
        engine->Hooks().CloseCaptureFile = [this] { engine->SetCaptureOn(false); };
    }

    MemoryDisplaySink display;
    MemoryTraceSink trace;
    QString capture;
    std::unique_ptr<MonitorEngine> engine;
};

} // namespace qv::test
