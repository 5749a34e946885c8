// The program's message boxes: one that is still open is not opened again.

#include "ui/MessagePresenter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ShowMessage, TheSameTextStillOnScreenIsNotShownAgain)
{
    const QString lost = QStringLiteral("Device COM1 (tcp://rack7:3001) was disconnected (Connection reset by peer)");
    QStringList shown;
    SetMessagePresenter([&](QWidget*, const QString& text) {
        shown << text;
        // While the first box is open (its own event loop runs), the same
        // error comes again, and another one.
        if (shown.size() == 1) {
            ShowMessage(nullptr, lost);
            ShowMessage(nullptr, QStringLiteral("Disk full"));
        }
    });
    ShowMessage(nullptr, lost);
    // Closed by now: the same text shows again.
    ShowMessage(nullptr, lost);
    SetMessagePresenter({});
    EXPECT_EQ(shown, QStringList({lost, QStringLiteral("Disk full"), lost}));
}

} // namespace
} // namespace qv
