/*
 * Maps each recorded mouse kind to its Qt event type and back through one four-entry table,
 * searched linearly from either side, so both lookups stay consistent when an entry is added or
 * changed.
 */
#include "ui/MouseEventKinds.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

struct MouseKind {
    MacroEventKind kind;
    QEvent::Type type;
};

constexpr std::array<MouseKind, 4> MouseKinds = {{
    {MacroEventKind::MousePress, QEvent::MouseButtonPress},
    {MacroEventKind::MouseRelease, QEvent::MouseButtonRelease},
    {MacroEventKind::MouseDoubleClick, QEvent::MouseButtonDblClick},
    {MacroEventKind::MouseMove, QEvent::MouseMove},
}};

} // namespace

std::optional<MacroEventKind> MouseKindOf(QEvent::Type type)
{
    const auto found = std::find_if(MouseKinds.begin(), MouseKinds.end(),
                                    [type](const MouseKind& k) { return k.type == type; });
    // Any type outside the table, such as a key press, gives no kind, which lets callers pick
    // mouse events out from all others.
    return found == MouseKinds.end() ? std::nullopt : std::optional(found->kind);
}

QEvent::Type MouseTypeOf(MacroEventKind kind)
{
    const auto found = std::find_if(MouseKinds.begin(), MouseKinds.end(),
                                    [kind](const MouseKind& k) { return k.kind == kind; });
    // A kind outside the table gives QEvent::None rather than a real event type.
    return found == MouseKinds.end() ? QEvent::None : found->type;
}

} // namespace qv
