#include "ui/MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringList>

namespace qv {
namespace {

MessagePresenter& installedPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

void showMessageBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void SetMessagePresenter(MessagePresenter presenter)
{
    installedPresenter() = std::move(presenter);
}

void ShowMessage(QWidget* parent, const QString& text)
{
    // A message box runs an event loop of its own, in which the same error
    // may come again.
    static QStringList open;
    if (open.contains(text))
        return;
    open << text;
    const auto shown = qScopeGuard([&] { open.removeOne(text); });
    if (installedPresenter())
        installedPresenter()(parent, text);
    else
        showMessageBox(parent, text);
}

} // namespace qv
