#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

// A broken promise stops the run at once, naming the line that saw it.
#define Check(holds)                                                      \
    do {                                                                  \
        if (!(holds)) {                                                   \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n",        \
                         __FILE__, __LINE__, #holds);                     \
            __builtin_trap();                                             \
        }                                                                 \
    } while (false)

// A folder of the run's own, removed when the run ends.
inline const QString& ScratchFolder()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        __builtin_trap();
    static const QString path = dir.path();
    return path;
}

// Replaces the file's contents with `bytes`; a file that cannot be written
// stops the run, since the target would test nothing.
inline void WriteFileOrTrap(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}
