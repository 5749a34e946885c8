/*
 * Checks ChooseCaptureFile through the file dialog it opens. WhenModalShown handles the dialog
 * once it is shown: the first time it checks the dialog's title, filter, suffix, modes and start
 * folder and cancels, and the second time it types a bare name and accepts.
 */
#include "UiTestSupport.h"

#include "ui/CaptureDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qv::test::WhenModalShown;

TEST(CaptureDialogs, OpenCaptureFileDialogAcceptsANewFileAndCancelGivesNothing)
{
    QTemporaryDir dir;
    const QString proposed = dir.filePath(QStringLiteral("last.cap"));
    bool seen = false;
    WhenModalShown<QFileDialog>([&](QFileDialog& dialog) {
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open capture file"));
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Capture file (*.cap)")});
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("cap"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile) << "the chosen file need not exist";
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(dir.path()).absolutePath());
        dialog.reject();
    });
    // Cancel gives an empty string; seen shows the handler actually ran, so the checks inside it
    // were made.
    EXPECT_EQ(ChooseCaptureFile(nullptr, proposed, dir.path()), QString());
    EXPECT_TRUE(seen);

    // A name typed without extension gets ".cap" and need not exist.
    WhenModalShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.selectFile(QStringLiteral("fresh"));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    EXPECT_EQ(ChooseCaptureFile(nullptr, QString(), dir.path()), dir.filePath(QStringLiteral("fresh.cap")));
}
