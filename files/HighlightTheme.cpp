/*
 * Sets the theme in force by name, finds the program's theme and keyword files, and reads the
 * theme that a capture file's companion names.
 */
#include "files/HighlightTheme.h"

#include "engine/EngineHooks.h"
#include "files/CaptureController.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "highlight/HighlightTables.h"

namespace qv {

void ChooseTheme(const QString& name, QString& currentTheme, const ThemeHooks& hooks)
{
    if (name.isEmpty())
        return;
    // With no loader every name counts as found; otherwise the loader's answer decides whether the
    // name is kept or the theme is cleared.
    const bool found = !hooks.LoadHighlightKeywords || hooks.LoadHighlightKeywords(name);
    currentTheme = found ? name : QString();
    CallHook(hooks.ApplyHighlighting);
}

HighlightFiles ProgramHighlightFiles()
{
    return {ProgramFolder::ReadableFileName(ThemeFileName()), ProgramFolder::ReadableFileName(KeywordFileName())};
}

QString CompanionTheme(const QString& captureFile)
{
    try {
        return IniFile(CaptureController::CompanionFileName(captureFile))
            .ReadString(QStringLiteral("Config"), QStringLiteral("Highlight"), QString());
    } catch (const EIniFileError&) {
        return QString();
    }
}

} // namespace qv
