#include "ui/Application.h"

#include "engine/PortTypes.h"
#include "engine/TopLevelError.h"
#include "engine/UserMessage.h"
#include "ui/MessagePresenter.h"

#include <QPointer>
#include <QWidget>

namespace qv {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleTopLevelError(std::current_exception());
        return true;
    }
}

void InstallWindowErrorHandler(QWidget* owner)
{
    QPointer<QWidget> parent(owner);
    SetTopLevelErrorHandler([parent](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const EVaCommError& e) {
            ShowMessage(parent, QString::fromLocal8Bit(e.what()));
        } catch (const EUserMessage& e) {
            ShowMessage(parent, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            // Every other error ends here without a message; the commands
            // whose failures the user must see (saving a configuration or
            // the properties) show them themselves.
        }
    });
}

} // namespace qv
