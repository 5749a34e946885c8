/*
 * Resolves where the program's files are read and written: the program folder, a per-user config
 * folder, and overrides held in function-local statics. When the program folder cannot be written,
 * reads prefer an existing user copy and writes go to the user folder, seeded once from the
 * program's file.
 */
#include "files/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {
namespace {

// Empty means no override, so Path derives the folder from the executable's location.
QString& PathOverride()
{
    static QString path;
    return path;
}

QString& UserPathOverride()
{
    static QString path;
    return path;
}

// Unset means IsWritable checks the program folder itself.
std::optional<bool>& WritableOverride()
{
    static std::optional<bool> writable;
    return writable;
}

} // namespace

QString EnsureTrailingSlash(const QString& path)
{
    // An empty path stays empty rather than becoming "/".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString ProgramFilesFolder(const QString& programDir)
{
    // For an executable in /usr/bin the files are taken from /usr/share/quorvane, but only when
    // that folder exists.
    if (QDir(programDir).dirName() == QLatin1String("bin")) {
        const QString installed = QDir::cleanPath(programDir + QStringLiteral("/../share/quorvane"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return programDir;
}

QString ProgramFolder::Path()
{
    if (!PathOverride().isEmpty())
        return EnsureTrailingSlash(PathOverride());
    return EnsureTrailingSlash(ProgramFilesFolder(QCoreApplication::applicationDirPath()));
}

void ProgramFolder::SetPath(const QString& folder)
{
    PathOverride() = folder;
}

QString ProgramFolder::UserPath()
{
    if (!UserPathOverride().isEmpty())
        return EnsureTrailingSlash(UserPathOverride());
    // $XDG_CONFIG_HOME/Quorvane, whatever organisation the application names.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // No config location known: falls back to ~/.config.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return EnsureTrailingSlash(base) + QStringLiteral("Quorvane/");
}

void ProgramFolder::SetUserPath(const QString& folder)
{
    UserPathOverride() = folder;
}

void ProgramFolder::SetWritableOverride(std::optional<bool> writable)
{
    WritableOverride() = writable;
}

bool ProgramFolder::IsWritable()
{
    if (WritableOverride())
        return *WritableOverride();
    const QFileInfo folder(Path());
    return folder.isDir() && folder.isWritable();
}

QString ProgramFolder::WritableFolder()
{
    return IsWritable() ? Path() : UserPath();
}

QString ProgramFolder::ReadableFileName(const QString& name)
{
    if (!IsWritable()) {
        const QString userCopy = UserPath() + name;
        if (QFileInfo::exists(userCopy))
            return userCopy;
    }
    return Path() + name;
}

QString ProgramFolder::WritableFileName(const QString& name)
{
    if (IsWritable())
        return Path() + name;
    const QString userCopy = UserPath() + name;
    // Creates the user folder first, so the copy below has somewhere to go.
    QDir().mkpath(QFileInfo(userCopy).absolutePath());
    const QString programCopy = Path() + name;
    // An existing user copy is kept. A copy of a read-only program file would be read-only too, so
    // owner write is added.
    if (!QFileInfo::exists(userCopy) && QFileInfo(programCopy).isFile())
        if (QFile::copy(programCopy, userCopy))
            QFile::setPermissions(userCopy, QFile::permissions(userCopy) | QFile::WriteOwner);
    return userCopy;
}

} // namespace qv
