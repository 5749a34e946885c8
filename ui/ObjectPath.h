#pragma once

// Object paths: a widget named by the names of its window and of each widget
// above it, "frmMain/dpSendString/SendStringPanel/edtString". A widget
// without an object name stands as its class name; where siblings share a
// name, "[n]" counts among them in child order (the first is "[0]").
// Characters that would break a path ("%", "/", "[") are written as "%25",
// "%2F" and "%5B". A top-level window is found by its name alone, a shown
// one before a hidden one.

#include <QString>

class QWidget;

namespace qv {

QString ObjectPath(const QWidget* widget);
// The widget the path names now, or nullptr.
QWidget* FindObjectPath(const QString& path);

} // namespace qv
