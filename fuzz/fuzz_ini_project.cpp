// libFuzzer target: any bytes as a project file or CONFIG.INI. Every reader
// of these files must take them without a crash, an out-of-bounds read or a
// hang; a write must rewrite the file so that what was written reads back,
// and a configuration saved over the file must load again unchanged.
// Only EIniFileError (a file that cannot be written) may be thrown.

#include "fuzz/FuzzCheck.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "engine/CaptureSettings.h"
#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "files/ProjectFile.h"

namespace {

using namespace qv;

const QString& ProgramScratchFolder()
{
    static const QString& path = []() -> const QString& {
        const QString& folder = ScratchFolder();
        // The monitor-mode default folder is taken from here, not from the
        // application object the fuzzer does not have.
        ProgramFolder::SetPath(folder);
        ProgramFolder::SetWritableOverride(true);
        return folder;
    }();
    return path;
}

// What ReadString gives back for a value written with WriteString.
QString AsReadBack(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value.trimmed();
}

struct Loaded {
    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    QString theme;

    Loaded(const IniFile& ini, ConfigurationFile kind)
    {
        theme = LoadConfiguration(ini, kind, TConfiguration{dte, dce, settings});
    }

    static bool SamePort(const SerialPort& a, const SerialPort& b)
    {
        return a.PortNum() == b.PortNum() && a.Baudrate() == b.Baudrate() && a.Databits() == b.Databits()
            && a.Stopbits() == b.Stopbits() && a.Parity() == b.Parity() && a.FlowControl() == b.FlowControl();
    }

    // The theme name aside: a line break in it is written as a blank.
    bool SameSettings(const Loaded& other) const
    {
        return SamePort(dte, other.dte) && SamePort(dce, other.dce) && settings == other.settings;
    }
};

void ReadEverything(const IniFile& ini)
{
    static const QString sections[] = {QStringLiteral("DTE"), QStringLiteral("DCE"), QStringLiteral("Capture"),
                                       QStringLiteral("SourceMonitor"), QStringLiteral("UI"),
                                       QStringLiteral("Config"), QStringLiteral("Ports"), QString()};
    static const QString keys[] = {QStringLiteral("Port"), QStringLiteral("Baud"), QStringLiteral("TimeOut"),
                                   QStringLiteral("Theme"), QString()};
    for (const QString& section : sections) {
        ini.SectionExists(section);
        const QStringList names = ini.ReadSection(section);
        const QStringList values = ini.ReadSectionValues(section);
        Check(names.size() == values.size());
        for (const QString& key : keys) {
            ini.ValueExists(section, key);
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0.0);
        }
    }
}

void WriteAndReadBack(IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteString(section, key, value);
    const QString expected = AsReadBack(value);
    Check(ini.ReadString(section, key, QString()) == expected);
    const IniFile again(ini.FileName(), QStringLiteral("."));
    Check(again.ReadString(section, key, QString()) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = ProgramScratchFolder() + QStringLiteral("/fuzz.ini");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    WriteFileOrTrap(path, bytes);
    // The user's decimal separator is either; the choice leaves the bytes alone.
    const QString separator = size % 2 ? QStringLiteral(",") : QStringLiteral(".");

    try {
        IniFile ini(path, separator);
        ReadEverything(ini);

        const Loaded project(ini, ConfigurationFile::Project);
        const Loaded config(ini, ConfigurationFile::ConfigIni);
        LoadMonitorModeConfig(ini);
        LoadPropertiesConfig(ini);
        LoadEmbedTrace(ini);
        PortMap ports;
        LoadPortMap(ini, ports);

        // A key the file has (its own spelling), a new key and a new section.
        const QString value = QStringLiteral(" v ") + QString::fromLatin1(bytes.right(12));
        const QStringList dteKeys = ini.ReadSection(QStringLiteral("DTE"));
        if (!dteKeys.isEmpty() && !dteKeys.first().isEmpty())
            WriteAndReadBack(ini, QStringLiteral("DTE"), dteKeys.first(), value);
        WriteAndReadBack(ini, QStringLiteral("DTE"), QStringLiteral("FuzzKey"), value);
        WriteAndReadBack(ini, QStringLiteral("FuzzSection"), QStringLiteral("Key"), value);

        // The configuration saved over the rewritten file loads unchanged.
        SaveConfiguration(ini, ConfigurationFile::ConfigIni, config.dte, config.dce, config.settings, config.theme);
        const IniFile saved(path, separator);
        const Loaded reloaded(saved, ConfigurationFile::ConfigIni);
        Check(reloaded.SameSettings(config));
        Check(reloaded.theme == AsReadBack(config.theme));
        ReadEverything(saved);
    } catch (const EIniFileError&) {
    }
    return 0;
}
