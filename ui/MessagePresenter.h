#pragma once

// The plain message box of the program. Tests replace the presenter to see
// the text without a modal dialog.

#include <QString>

#include <functional>

class QWidget;

namespace qv {

using MessagePresenter = std::function<void(QWidget* parent, const QString& text)>;

// An empty presenter restores the message box.
void SetMessagePresenter(MessagePresenter presenter);
// Shows text, unless the same text is still on screen: a device that keeps
// dropping off while its first message is open adds no second box.
void ShowMessage(QWidget* parent, const QString& text);

} // namespace qv
