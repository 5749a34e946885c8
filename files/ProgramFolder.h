#pragma once

// The program's folder and the files that belong to the program
// ("CONFIG.INI", the theme files, "Connections.LST", the "Macro" folder, the
// default monitor-mode folder, the start folder of every file dialog).
//
// The program keeps these files beside itself (a portable layout). When that
// folder cannot be written, as with a copy installed system-wide, whatever the
// program writes goes to the user's configuration folder instead; a file the
// program wrote there is then also read from there, and the first write seeds
// it from the program folder's copy so nothing already set up is lost.

#include <QString>

#include <optional>

namespace qv {

// A folder path with "/" appended when it is not empty and does not already
// end in one; an empty path stays empty.
QString EnsureTrailingSlash(const QString& path);

// The folder holding the files of a program that runs from programDir: that
// folder itself (the portable layout, and the build tree), or, for a program
// installed as <prefix>/bin/quorvane, <prefix>/share/quorvane when it exists.
QString ProgramFilesFolder(const QString& programDir);

class ProgramFolder {
public:
    // The folder of the running program's files (ProgramFilesFolder, or the
    // one set below), ending in "/".
    static QString Path();
    // Replaces the program folder, for tests and the headless front end; an
    // empty path goes back to the folder of the running program.
    static void SetPath(const QString& folder);

    // The user's configuration folder used when the program folder cannot be
    // written, ending in "/"; overridable like Path().
    static QString UserPath();
    static void SetUserPath(const QString& folder);

    // Whether the program's own folder takes the program's writes: it is a
    // folder the user may write to, unless set otherwise below.
    static bool IsWritable();
    // Forces the answer of IsWritable() (tests run as root, who may write
    // anywhere); std::nullopt restores the check.
    static void SetWritableOverride(std::optional<bool> writable);
    // The folder that takes the program's writes, ending in "/".
    static QString WritableFolder();

    // Where a program file is read: the user's copy when the program folder
    // cannot be written and such a copy exists, else the program folder's.
    static QString ReadableFileName(const QString& name);
    // Where a program file is written. When the program folder cannot be
    // written this creates the user's folder and copies the program folder's
    // file there first, if the user has none yet.
    static QString WritableFileName(const QString& name);

    // CONFIG.INI for reading and for writing (see above).
    static QString ConfigIniReadPath() { return ReadableFileName(ConfigIniName()); }
    static QString ConfigIniWritePath() { return WritableFileName(ConfigIniName()); }
    static QString ConfigIniName() { return QStringLiteral("CONFIG.INI"); }
};

} // namespace qv
