#include "ui/MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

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
    if (installedPresenter())
        installedPresenter()(parent, text);
    else
        showMessageBox(parent, text);
}

} // namespace qv
