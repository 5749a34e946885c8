// Where the program finds its own files: beside itself, or in the data
// folder of an installed copy.

#include "files/ProgramFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ProgramFilesFolder, BesideTheProgramUnlessInstalledUnderAPrefix)
{
    QTemporaryDir root;
    QDir prefix(root.path());
    for (const char* folder : {"usr/bin", "usr/share/quorvane", "opt/bin", "portable", "build/app"})
        ASSERT_TRUE(prefix.mkpath(QLatin1String(folder)));

    struct Case {
        const char* programDir;
        const char* filesFolder;
    };
    for (const Case& c : {Case{"usr/bin", "usr/share/quorvane"},
                          Case{"opt/bin", "opt/bin"},        // no share/quorvane: a portable copy in bin
                          Case{"portable", "portable"},
                          Case{"build/app", "build/app"}}) {
        EXPECT_EQ(ProgramFilesFolder(prefix.filePath(QLatin1String(c.programDir))),
                  prefix.filePath(QLatin1String(c.filesFolder)))
            << c.programDir;
    }
}

} // namespace
} // namespace qv
