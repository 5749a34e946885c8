#pragma once

// A program folder of a test's own, holding the shipped list of connection
// types; the port map starts and ends without configured entries, since
// discovery records new devices in it and in this folder's CONFIG.INI.

#include "engine/PortMap.h"
#include "files/ProgramFolder.h"
#include "portconfig/ConnectionTypes.h"

#include <QFile>
#include <QTemporaryDir>

namespace qv::test {

class QuickStartFolder {
public:
    QuickStartFolder()
    {
        ProgramFolder::SetPath(dir.path());
        PortMap::instance().clearConfigured();
        QFile::copy(QStringLiteral(QV_SOURCE_DIR "/data/Connections.LST"), ConnectionsFileName());
    }
    ~QuickStartFolder()
    {
        PortMap::instance().clearConfigured();
        ProgramFolder::SetPath(QString());
    }
    QuickStartFolder(const QuickStartFolder&) = delete;
    QuickStartFolder& operator=(const QuickStartFolder&) = delete;

    QTemporaryDir dir;
};

} // namespace qv::test
