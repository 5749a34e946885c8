#include "app/DemoWindow.h"

#include "app/DemoSetup.h"
#include "engine/TopLevelError.h"
#include "ui/MainWindow.h"

#include <QTimer>

namespace qv {

void InstallDemo(TfrmMain& window, DemoPeers& peers)
{
    EngineHooks& hooks = window.Engine().Hooks();
    hooks.LoadConfiguration = [&window, &peers, load = hooks.LoadConfiguration] {
        CallHook(load);
        ConfigureDemo(window.Engine(), peers);
        // Started as the Start command would be, once the first showing is
        // over; a device that cannot be opened is reported as there.
        QTimer::singleShot(0, &window, [&window] { RunGuarded([&window] { window.ButtonOpenClick(); }); });
    };
    hooks.SaveConfiguration = nullptr;
}

} // namespace qv
