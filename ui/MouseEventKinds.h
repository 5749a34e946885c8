#pragma once

// The Qt event type of each recorded kind of mouse event, both ways.

#include "files/MacroFile.h"

#include <QEvent>

#include <optional>

namespace qv {

// The kind of a mouse event of that type; none for any other event.
std::optional<MacroEventKind> MouseKindOf(QEvent::Type type);
// The event type of a mouse kind.
QEvent::Type MouseTypeOf(MacroEventKind kind);

} // namespace qv
