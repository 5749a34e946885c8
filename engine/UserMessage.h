#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// A failure whose message the user must see. Thrown like any other error; the
// top-level handler of the front end shows (or prints) its text.
class EUserMessage : public std::runtime_error {
public:
    explicit EUserMessage(const std::string& message) : std::runtime_error(message) {}
};

} // namespace qv
