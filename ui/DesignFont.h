#pragma once

// The fonts the panels start each run with: a named family at 8 points where
// the system has it, otherwise a family of the same kind.

#include <QFont>
#include <QStringList>

namespace qv {

// The first of families that the system has, else fallback; 8 points.
QFont DesignFont(const QStringList& families, const QFont& fallback, QFont::StyleHint hint);

} // namespace qv
