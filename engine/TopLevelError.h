#pragma once

#include <exception>
#include <functional>

namespace qv {

// Errors that escape an event handler end here. The front end installs the
// handler (the main window shows serial-port errors in a message box, the
// headless monitor prints them); without one, serial-port errors go to
// standard error and anything else is dropped.
using TopLevelErrorHandler = std::function<void(std::exception_ptr)>;

void SetTopLevelErrorHandler(TopLevelErrorHandler handler);
void HandleTopLevelError(std::exception_ptr error);

// Runs an event handler so that nothing it throws can unwind into the event
// loop.
template <typename F>
void RunGuarded(F&& handler)
{
    try {
        handler();
    } catch (...) {
        HandleTopLevelError(std::current_exception());
    }
}

} // namespace qv
