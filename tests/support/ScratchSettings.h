#pragma once

// Per-user settings (dialog positions) go to a scratch folder while one of
// these lives, not to the user's own.

#include <QSettings>
#include <QTemporaryDir>

namespace qv::test {

class ScratchSettings {
public:
    ScratchSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace qv::test
