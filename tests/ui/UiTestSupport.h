#pragma once

// Shared helpers of the window tests: a main window on two scripted ports,
// the message presenter caught, and waiting with the event loop running.

#include "engine/FakeSerialPort.h"
#include "ui/MainWindow.h"
#include "ui/MessagePresenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

namespace qv::test {

// Keeps the event loop running until done() holds or timeoutMs passes.
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Messages the program would have shown in a message box.
struct CaughtMessages {
    QStringList texts;
    CaughtMessages()
    {
        SetMessagePresenter([this](QWidget*, const QString& text) { texts << text; });
    }
    ~CaughtMessages() { SetMessagePresenter(nullptr); }
};

// A main window on two FakeSerialPorts that stay reachable for scripting.
struct FakeWindow {
    FakeSerialPort* dte;
    FakeSerialPort* dce;
    std::unique_ptr<TfrmMain> window;

    FakeWindow()
    {
        auto dtePort = std::make_unique<FakeSerialPort>();
        auto dcePort = std::make_unique<FakeSerialPort>();
        dte = dtePort.get();
        dce = dcePort.get();
        window = std::make_unique<TfrmMain>(std::move(dtePort), std::move(dcePort));
    }
    TfrmMain* operator->() const { return window.get(); }
    TfrmMain& operator*() const { return *window; }
};

} // namespace qv::test
