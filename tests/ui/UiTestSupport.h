#pragma once

// Shared helpers of the window tests: a main window on two scripted ports,
// the message presenter caught, waiting with the event loop running, and
// working a modal dialog once it is up.

#include "engine/FakeSerialPort.h"
#include "tests/support/WaitFor.h"
#include "ui/MainWindow.h"
#include "ui/MessagePresenter.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace qv::test {

// Runs action on the modal dialog of type T once it is up; call it before
// the code that runs the dialog.
template <typename T>
void WhenModalShown(const std::function<void(T&)>& action)
{
    QTimer::singleShot(0, [action] {
        T* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&dialog] {
            dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }, 5000);
        if (shown)
            action(*dialog);
    });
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
