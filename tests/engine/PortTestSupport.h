#pragma once

#include "engine/PortTypes.h"

#include <string>

namespace qv::testing {

// The message of the serial-port error an action raises, or "(no error)".
template <typename F>
std::string messageOf(F&& action)
{
    try {
        action();
    } catch (const EVaCommError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace qv::testing
