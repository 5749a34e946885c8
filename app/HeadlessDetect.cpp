/*
 * Runs the device-parameter line-settings search once on a single port and reports the outcome on
 * the console. The port map is loaded first so that the port number resolves to a device. A
 * TFindLineSettings search then works through candidates with a timer clock; its callbacks print
 * each new baud rate, accept the first candidate that passes and quit a local event loop when the
 * search finishes. SIGINT or SIGTERM asks the search to stop.
 */
#include "app/HeadlessDetect.h"

#include "app/HeadlessMonitor.h"
#include "app/TerminationSignals.h"
#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "files/GlobalSettings.h"
#include "portconfig/FindLineSettings.h"

#include <QEventLoop>

#include <cstdio>

namespace qv {

int RunDetect(const HeadlessOptions& options)
{
    // Loading the map first lets DetectPort resolve to the device that CONFIG.INI or a --port
    // entry names.
    LoadRunPortMap(ConfigIniForReading(), options);

    DevicePort side;
    side.SetPortNum(options.DetectPort);
    DevicePort autoPort;
    TTimerSearchClock clock;
    QEventLoop loop;
    std::optional<TLineCandidate> found;
    std::optional<TVaBaudrate> shownRate;
    TFindLineSettings search(autoPort, clock,
                             {.Testing =
                                  [&](const TLineCandidate& candidate) {
                                      // Several candidates share a baud rate; shownRate starts
                                      // empty, so the first rate is always printed and each later
                                      // one once.
                                      if (shownRate == candidate.Baudrate)
                                          return;
                                      shownRate = candidate.Baudrate;
                                      std::fprintf(stderr, "Testing %s baud\n",
                                                   qPrintable(CandidateTexts(candidate).BaudRate));
                                  },
                              // The first candidate that passes is the answer.
                              .AskUseSettings = [](const TLineCandidate&) { return TUseSettingsAnswer::OK; },
                              .Finished =
                                  [&](std::optional<TLineCandidate> result) {
                                      found = result;
                                      loop.quit();
                                  }});
    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &loop, [&search] { search.Stop(); });

    search.Start(side);
    // Blocks until the Finished callback calls quit.
    loop.exec();
    // The --port overrides are dropped once the search is over.
    PortMap::instance().clearOverrides();

    if (found) {
        std::printf("%s\n", qPrintable(CandidateText(*found)));
        return ExitSuccess;
    }
    // When no candidate could even be opened, the first open error explains the failure better
    // than the port's name.
    if (search.OpenedCandidates() == 0 && !search.FirstOpenError().isEmpty())
        std::fprintf(stderr, "No settings detected: %s\n", qPrintable(search.FirstOpenError()));
    else
        std::fprintf(stderr, "No settings detected on %s\n", qPrintable(side.DisplayName()));
    return ExitFailure;
}

} // namespace qv
